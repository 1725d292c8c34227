#include "core/update/update_notice.h"

#include "core/settings/app_settings.h"
#include "core/util/await_future.h"
#include "core/settings/preferences_store.h"
#include "core/ui/update_notice_overlay.h"
#include "core/update/version_compare.h"

#include "debug_line_capture.h"
#include "support/serving_thread.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

const QString kFailureLine = QStringLiteral("Error getting latest release version");

// The release server: answers GET /api/version with the status and body it is told.
class ReleaseServer
{
public:
    ReleaseServer()
    {
        m_server.Get("/api/version", [this](const httplib::Request &request, httplib::Response &response) {
            std::unique_lock lock(m_mutex);
            ++m_requests;
            m_lastPlatform = request.get_param_value("platform");
            const auto delay = m_delay;
            response.status = m_status;
            response.set_content(m_body, "text/plain");
            lock.unlock();
            if (delay.count() > 0)
                std::this_thread::sleep_for(delay);
        });
        m_port = m_serving.start(m_server);
    }
    ~ReleaseServer() { m_serving.stop(); }

    void answer(int status, std::string body, std::chrono::milliseconds delay = 0ms)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
        m_delay = delay;
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::string lastPlatform() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastPlatform;
    }

private:
    httplib::Server m_server;
    test::ServingThread m_serving;
    int m_port = 0;
    mutable std::mutex m_mutex;
    int m_status = 200;
    std::string m_body;
    std::chrono::milliseconds m_delay { 0 };
    int m_requests = 0;
    std::string m_lastPlatform;
};

class MemoryBox : public ReleaseInfoBox
{
public:
    std::optional<QString> stored;
    std::optional<QString> lastAcknowledgedVersion() const override { return stored; }
    void setLastAcknowledgedVersion(const QString &version) override { stored = version; }
};

class RecordingView : public NewVersionNoticeView
{
public:
    QStringList shown;
    int hidden = 0;
    void showNotice(const QString &installed, const QString &server) override
    {
        shown << installed + "->" + server;
    }
    void hideNotice() override { ++hidden; }
};

ReleaseServer &releaseServer()
{
    static ReleaseServer server;
    return server;
}

UpdateNotice::Options optionsFor(const QString &installed, std::chrono::milliseconds timeout = 5s)
{
    UpdateNotice::Options options;
    options.releaseServerOrigin = releaseServer().origin();
    options.installedVersion = [installed] { return installed; };
    options.timeout = timeout;
    return options;
}

} // namespace

TEST(VersionNumber, WeightsThePartsAndRefusesUnreadableTexts)
{
    struct Case
    {
        const char *text;
        std::optional<qint64> number;
    };
    const Case cases[] = {
        { "1.2.3", 102'003 },
        { "1.10.0", 110'000 },
        { "1.9.0", 109'000 },
        { "1.0.1999", 101'999 },
        { "1.2.3.4", 102'003 },
        { "1.2.4\n", 102'004 },
        { "2.0", std::nullopt },
        { "", std::nullopt },
        { "1.2.3.beta", std::nullopt },
        { "1.2.3+45", std::nullopt },
        { "1.2.x", std::nullopt },
        { "1..3", std::nullopt },
        { "99999999999999.0.0", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(versionNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    EXPECT_GT(*versionNumber(QStringLiteral("1.0.1999")), *versionNumber(QStringLiteral("1.1.0")));
}

TEST(UpdateNotice, EndpointCarriesThePlatformAndRefusesOddOrigins)
{
    UpdateNotice::Options options;
    options.releaseServerOrigin = QStringLiteral("https://releases.example.org/base/");
    UpdateNotice notice(nullptr, std::make_shared<MemoryBox>(), options);
    EXPECT_EQ(notice.releaseEndpoint().toString(),
        QStringLiteral("https://releases.example.org/base/api/version?platform=linux"));

    for (const char *origin : { "ftp://example.org", "not a url", "https://", "https://h/?q=1" }) {
        options.releaseServerOrigin = QString::fromUtf8(origin);
        EXPECT_FALSE(UpdateNotice(nullptr, nullptr, options).releaseEndpoint().isValid()) << origin;
    }
    options.releaseServerOrigin.clear();
    EXPECT_EQ(
        UpdateNotice(nullptr, nullptr, options).releaseEndpoint().host(), QStringLiteral("halvane.app"));
}

TEST(UpdateNotice, OriginComesFromThePreference)
{
    auto store = PreferencesStore::open(makeTempDir() + QStringLiteral("/shared_preferences.json"));
    store->setString(
        QString::fromLatin1(kReleaseServerOriginKey), QStringLiteral("https://mirror.example.org"));
    EXPECT_EQ(UpdateNotice::defaultOptions(store.get()).releaseServerOrigin,
        QStringLiteral("https://mirror.example.org"));
    EXPECT_TRUE(UpdateNotice::defaultOptions(nullptr).releaseServerOrigin.isEmpty());

    // The environment wins over the preference.
    qputenv(kReleaseServerOriginEnvironment, "http://127.0.0.1:9");
    EXPECT_EQ(UpdateNotice::defaultOptions(store.get()).releaseServerOrigin, QStringLiteral("http://127.0.0.1:9"));
    qunsetenv(kReleaseServerOriginEnvironment);
}

TEST(UpdateNotice, AnswersDecideTheNotice)
{
    struct Case
    {
        const char *installed;
        std::optional<QString> acknowledged;
        int status;
        const char *body;
        bool shown;
        bool answered;
        bool failureLine;
    };
    const Case cases[] = {
        { "1.2.3", std::nullopt, 200, "1.2.4", true, true, false }, // newer
        { "1.2.3", std::nullopt, 200, "1.2.3", false, true, false }, // equal
        { "1.2.3", std::nullopt, 200, "1.2.2", false, true, false }, // older
        { "1.9.0", QStringLiteral("1.10.0"), 200, "1.10.0", false, true, false }, // acknowledged
        { "1.9.0", QStringLiteral("1.10.0"), 200, "1.10.1", true, true, false },
        { "1.1.0", std::nullopt, 200, "1.0.1999", true, true, false }, // spills over
        { "1.2.3", std::nullopt, 200, "2.0", false, true, true }, // unreadable
        { "1.2.3", std::nullopt, 200, "", false, true, true },
        { "1.2.3", std::nullopt, 500, "1.2.4", false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " / " + c.body + " / " + std::to_string(c.status));
        releaseServer().answer(c.status, c.body);
        AppSettings settings;
        auto box = std::make_shared<MemoryBox>();
        box->stored = c.acknowledged;
        RecordingView view;
        UpdateNotice notice(&settings, box, optionsFor(QString::fromUtf8(c.installed)));
        notice.setView(&view);
        DebugLineCapture debug;
        awaitFuture(notice.checkForNewVersion());
        EXPECT_EQ(notice.noticeShown(), c.shown);
        EXPECT_EQ(view.shown.size(), c.shown ? 1 : 0);
        EXPECT_EQ(settings.versionCheckedThisRun(), c.answered);
        EXPECT_EQ(debug.contains(kFailureLine), c.failureLine);
    }
    EXPECT_EQ(releaseServer().lastPlatform(), "linux");
}

TEST(UpdateNotice, ASlowServerTimesOut)
{
    releaseServer().answer(200, "9.0.0", 1500ms);
    AppSettings settings;
    UpdateNotice notice(&settings, std::make_shared<MemoryBox>(), optionsFor(QStringLiteral("1.0.0"), 300ms));
    DebugLineCapture debug;
    QElapsedTimer elapsed;
    elapsed.start();
    awaitFuture(notice.checkForNewVersion());
    EXPECT_LT(elapsed.elapsed(), 1400);
    EXPECT_TRUE(debug.contains(kFailureLine));
    EXPECT_FALSE(notice.noticeShown());
    EXPECT_FALSE(settings.versionCheckedThisRun()) << "the next home-screen start asks again";
}

TEST(UpdateNotice, NoBoxNoRequest)
{
    releaseServer().answer(200, "9.0.0");
    const int before = releaseServer().requests();
    UpdateNotice notice(nullptr, nullptr, optionsFor(QStringLiteral("1.0.0")));
    awaitFuture(notice.checkForNewVersion());
    EXPECT_EQ(releaseServer().requests(), before);
}

TEST(UpdateNotice, HomeStartAsksOnlyWhileEnabledAndUnanswered)
{
    releaseServer().answer(200, "1.0.0");
    auto store = PreferencesStore::open(makeTempDir() + QStringLiteral("/shared_preferences.json"));
    store->setBool(QStringLiteral("versionCheckEnabled"), false);
    AppSettings disabled;
    disabled.loadAppSettings(store);
    const int before = releaseServer().requests();
    UpdateNotice off(&disabled, std::make_shared<MemoryBox>(), optionsFor(QStringLiteral("1.0.0")));
    off.queueHomeStartCheck();
    QTest::qWait(300);
    EXPECT_EQ(releaseServer().requests(), before);

    AppSettings enabled;
    UpdateNotice on(&enabled, std::make_shared<MemoryBox>(), optionsFor(QStringLiteral("1.0.0")));
    on.queueHomeStartCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return enabled.versionCheckedThisRun(); }, 5000));
    on.queueHomeStartCheck();
    QTest::qWait(300);
    EXPECT_EQ(releaseServer().requests(), before + 1);
}

TEST(UpdateNotice, OneNoticeAtATimeAndItsButtons)
{
    auto box = std::make_shared<MemoryBox>();
    std::vector<QUrl> opened;
    bool pageOpens = false;
    UpdateNotice::Options options = optionsFor(QStringLiteral("1.2.3"));
    options.openUrl = [&](const QUrl &url) {
        opened.push_back(url);
        return pageOpens;
    };
    UpdateNotice notice(nullptr, box, options);
    RecordingView view;
    notice.setView(&view);

    QFuture<void> hidden = notice.showNewVersionNotice(QStringLiteral("1.2.3"), QStringLiteral("1.2.4"));
    QFuture<void> again = notice.showNewVersionNotice(QStringLiteral("1.2.3"), QStringLiteral("1.2.4"));
    EXPECT_EQ(view.shown.size(), 1);
    EXPECT_FALSE(again.isFinished());

    notice.openChangelog();
    notice.getNewVersion(); // the page does not open: the notice stays
    EXPECT_TRUE(notice.noticeShown());
    EXPECT_FALSE(box->stored);
    pageOpens = true;
    notice.getNewVersion();
    EXPECT_FALSE(notice.noticeShown());
    EXPECT_EQ(box->stored, QStringLiteral("1.2.4"));
    EXPECT_TRUE(hidden.isFinished());
    EXPECT_TRUE(again.isFinished());
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/changelog"));
    EXPECT_EQ(opened[2].path(), QStringLiteral("/desktop"));

    box->stored.reset();
    notice.showNewVersionNotice(QStringLiteral("1.2.3"), QStringLiteral("1.3.0"));
    notice.acknowledge();
    EXPECT_EQ(box->stored, QStringLiteral("1.3.0"));
    EXPECT_EQ(view.hidden, 2);
}

TEST(UpdateNotice, AcknowledgedVersionSurvivesInItsBoxFile)
{
    const QString folder = makeTempDir();
    FileReleaseInfoBox::open(folder)->setLastAcknowledgedVersion(QStringLiteral("2.1.0"));
    EXPECT_EQ(FileReleaseInfoBox::open(folder)->lastAcknowledgedVersion(), QStringLiteral("2.1.0"));
}

TEST(UpdateNoticeOverlay, ShowsTheTextsOverTheWindowAndAcknowledges)
{
    QWidget window;
    window.resize(800, 600);
    auto box = std::make_shared<MemoryBox>();
    UpdateNotice notice(nullptr, box, UpdateNotice::Options {});
    UpdateNoticeOverlay overlay(&notice, &window);
    window.show();
    notice.showNewVersionNotice(QStringLiteral("1.2.3"), QStringLiteral("1.2.4"));
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.geometry(), window.rect());
    EXPECT_EQ(overlay.titleText(), QStringLiteral("🎉 New version"));
    EXPECT_EQ(overlay.bodyText(),
        QStringLiteral("You're currently running v1.2.3, however there is a new version v1.2.4 available.\n\n"
                       "We recommend that you update Halvane at your earliest convenience.\n\n"
                       "Please visit changelog for more information."));
    EXPECT_TRUE(overlay.confettiPlaying());
    const QWidget *dialog = overlay.findChild<QWidget *>(QStringLiteral("newVersionDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 450);
    window.resize(300, 600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->width() == 270; }, 2000)) << dialog->width();

    QTest::mouseClick(overlay.acknowledgeButton(), Qt::LeftButton);
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.confettiPlaying());
    EXPECT_EQ(box->stored, QStringLiteral("1.2.4"));
}
