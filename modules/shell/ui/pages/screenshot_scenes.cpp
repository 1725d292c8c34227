/*
 * Gives screenshot scenes their sample content and their hold on the window to be pictured. A
 * scene's function receives a stage, sets a profile, then navigates or puts its own widget into
 * the page area, and may name a dialog to draw on top. Profiles and logs are shared by the whole
 * process, so what one scene sets stays in place for the next until it is replaced.
 */
#include "shell/ui/pages/screenshot_scenes.h"

#include "core/logging/log_level.h"
#include "core/logging/log_record.h"
#include "core/logging/logging.h"
#include "profiles/profile_state.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/root_window.h"

#include <QDateTime>
#include <QDir>
#include <QStackedWidget>
#include <QStandardPaths>

namespace halvane {

// Both references are kept without ownership: the window and the services must outlive the stage.
ScreenshotStage::ScreenshotStage(RootWindow &root, AppServices &services)
    : m_root(root)
    , m_services(services)
{ }

bool ScreenshotStage::dark() const
{
    return m_root.palette().color(QPalette::Window).lightness() < 128;
}

void ScreenshotStage::setProfile(const std::optional<StorageProfile> &profile)
{
    // The list and the current profile are replaced together, so the current one is always in the
    // list. With none given, the list is empty and nothing is selected.
    ProfileState::instance().setProfilesAndCurrent(
        profile ? QList<StorageProfile> { *profile } : QList<StorageProfile> {}, profile);
}

StorageProfile ScreenshotStage::sampleS3Profile()
{
    StorageProfile profile(QStringLiteral("team-archive"), QStringLiteral("AKIAEXAMPLE"),
        QStringLiteral("secret"), QStringLiteral("https://s3.eu-central-1.example.com"));
    profile.host = QStringLiteral("s3.eu-central-1.example.com");
    profile.supportVersioning = true;
    // Counted back from now, here 3 * 3600 = 10,800 seconds, so the age of the figures stays at
    // three hours whenever the pictures are made.
    profile.storageUsageFetchTimestamp = QDateTime::currentSecsSinceEpoch() - 3 * 3600;
    profile.storageUsageCurrentBytes = 48'300'000'000;
    profile.storageUsageVersionedBytes = 2'150'000'000;
    profile.storageUsageDeletedBytes = 640'000'000;
    profile.storageUsageTotalFiles = 18'204;
    profile.storageUsageTotalVersions = 1'312;
    profile.storageUsageTotalDeleted = 96;
    return profile;
}

StorageProfile ScreenshotStage::sampleRcloneProfile()
{
    StorageProfile profile = newRcloneRemoteProfile(QStringLiteral("photos-drive"), QStringLiteral("drive"));
    // The usage below is 81 of 100 billion bytes, so a quota display stands at 81 %.
    profile.managedQuotaBytes = 100'000'000'000;
    profile.storageUsageFetchTimestamp = QDateTime::currentSecsSinceEpoch() - 600;
    profile.storageUsageCurrentBytes = 81'000'000'000;
    return profile;
}

StorageProfile ScreenshotStage::sampleHostedProfile()
{
    StorageProfile profile(QStringLiteral("quarn-5f2c"), QStringLiteral("AKIAHOSTED"),
        QStringLiteral("secret"), QStringLiteral("https://storage.example.com"));
    profile.managedUserId = QStringLiteral("5f2c9a");
    profile.managedUserEmail = QStringLiteral("ada@example.com");
    // 193 of 200 billion bytes are used, 96.5 %, which shows a quota that is nearly full.
    profile.managedQuotaBytes = 200'000'000'000;
    profile.storageUsageFetchTimestamp = QDateTime::currentSecsSinceEpoch() - 120;
    profile.storageUsageCurrentBytes = 193'000'000'000;
    profile.storageUsageTotalFiles = 40'112;
    return profile;
}

void ScreenshotStage::navigate(const QString &location, std::any extra)
{
    m_root.router()->go(location, std::move(extra));
}

void ScreenshotStage::showInPageArea(QWidget *widget)
{
    auto *view = m_root.router()->view();
    // The widget joins the stack beside the pages already there and belongs to it from then on.
    // Adding it does not bring it to the front; setCurrentWidget() does.
    widget->setParent(view);
    view->addWidget(widget);
    view->setCurrentWidget(widget);
}

void ScreenshotStage::captureDialog(QWidget *dialog)
{
    // Held as a QPointer, so a dialog deleted before the picture is taken reads as null. A second
    // call replaces the first.
    m_dialog = dialog;
}

void ScreenshotStage::seedSampleLogs()
{
    // The flag lasts for the process, so several scenes can ask for the logs without adding the
    // records twice.
    static bool seeded = false;
    if (seeded)
        return;
    seeded = true;
    // A database that is already open is used as it is; the private folder serves only when there
    // is none.
    auto database = appDatabase();
    if (!database) {
        // Under the tool's private home, which goes away with it.
        const QString folder = QDir::homePath() + QStringLiteral("/halvane-screenshots");
        QDir().mkpath(folder);
        database = openAppDatabase(folder);
    }
    // A fixed start, unlike the usage times above, keeps the records' times the same from run to
    // run.
    const qint64 start = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)).toMSecsSinceEpoch();
    struct Sample
    {
        int level;
        const char *logger;
        const char *message;
        const char *error;
    };
    // Several levels and loggers are mixed so that the rows differ in colour, and "sync-photos"
    // has two records for the page of a single logger. An empty last field means no stack trace.
    const Sample samples[] = {
        { LogLevel::Info, "instance", "App version: 0.1.0", "" },
        { LogLevel::Info, "instance", "Secure storage available", "" },
        { LogLevel::Fine, "instance", "Load entries", "" },
        { LogLevel::Info, "rclone", "rcd started on 127.0.0.1:5572", "" },
        { LogLevel::Warning, "instance", "Warning prompt: This back-end doesn't support storage stats.", "" },
        { LogLevel::Info, "sync-photos", "Sync started: copy photos-drive:/Camera -> team-archive/photos",
            "" },
        { LogLevel::Severe, "instance", "Error prompt: Upload of report-2026.pdf failed",
            "HttpError: 503 Service Unavailable\n  at uploadTransferItem\n  at runUploadQueue" },
        { LogLevel::Info, "sync-photos", "Sync finished: 214 files, 1.32 GB", "" },
        { LogLevel::Info, "instance", "Transfer queue dispose", "" },
        { LogLevel::Warning, "tray", "Can't set icon: \"busy\" image missing", "" },
    };
    int i = 0;
    for (const auto &sample : samples) {
        LogRecord record;
        record.level = sample.level;
        record.loggerName = QString::fromLatin1(sample.logger);
        record.message = QString::fromLatin1(sample.message);
        record.stackTrace = QString::fromLatin1(sample.error);
        // Records lie 7,919 ms apart, so no two share a time and their order is definite: the
        // first is at 09:26:53.000, the tenth 9 * 7,919 = 71,271 ms later at 09:28:04.271. The
        // factor 1000 turns milliseconds into microseconds.
        record.timeUs = (start + qint64(i++) * 7919) * 1000;
        database->insert(record);
    }
    // Scenes open the logs page right after this call, so the records have to be written by the
    // time it returns.
    database->flush();
}

void ScreenshotScenes::add(const QString &name, std::function<void(ScreenshotStage &)> prepare)
{
    // Scenes keep the order in which they were added. Names are not compared with earlier ones, so
    // the caller has to keep them distinct.
    m_scenes.append({ name, std::move(prepare) });
}

} // namespace halvane
