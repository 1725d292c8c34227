#pragma once

#include "core/update/update_notice_box.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class AppSettings;
class PreferencesStore;

// The preference that names the release server, and its default.
inline constexpr char kReleaseServerOriginKey[] = "releaseServerOrigin";
inline constexpr char kDefaultReleaseServerOrigin[] = "https://halvane.app";
inline constexpr char kReleaseServerOriginEnvironment[] = "HALVANE_RELEASE_SERVER_ORIGIN";
inline constexpr char kDefaultProductWebsite[] = "https://halvane.app";
// The operating-system name of the user agent, in lower case.
inline constexpr char kReleasePlatform[] = "linux";

// What puts the notice over the window; the dialog in ui/ is one. The buttons call back into
// UpdateNotice (getNewVersion, openChangelog, acknowledge).
class NewVersionNoticeView
{
public:
    virtual ~NewVersionNoticeView() = default;
    // Shows the texts, the three buttons and a short confetti burst.
    virtual void showNotice(const QString &installedVersion, const QString &serverVersion) = 0;
    virtual void hideNotice() = 0;
};

// Once per run, after the home screen first shows: asks the release server for the newest version
// and lays the notice over the window when it is newer than both the installed version and the one
// last acknowledged. Lives on the UI thread; the request runs on the thread pool.
class UpdateNotice : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // The server's origin ("https://host[:port]"); the default one when empty.
        QString releaseServerOrigin;
        QString websiteOrigin = QString::fromLatin1(kDefaultProductWebsite);
        std::function<QString()> installedVersion;
        // The release server gets no longer than this to answer.
        std::chrono::milliseconds timeout { 15000 };
        // Opens a page in the browser; true when it opened.
        std::function<bool(const QUrl &)> openUrl;
    };

    // The origin from the preference "releaseServerOrigin" (when the store is given and holds
    // text), the installed version from the package.
    static Options defaultOptions(const PreferencesStore *preferences);

    // A null box means it did not open at start-up: no check is made.
    UpdateNotice(AppSettings *settings, std::shared_ptr<ReleaseInfoBox> box, Options options,
        QObject *parent = nullptr);
    ~UpdateNotice() override;

    void setView(NewVersionNoticeView *view);

    // The endpoint: origin + "/api/version?platform=linux"; an invalid URL for an origin that is
    // not http(s) with a host.
    QUrl releaseEndpoint() const;

    // The home screen's start: unless the check is off or already answered this run, queues the
    // check for the next turn of the event loop.
    void queueHomeStartCheck();

    // Completes when the answer is handled (not when a notice hides). Failures end in the debug
    // line "Error getting latest release version" and nothing is shown.
    QFuture<void> checkForNewVersion();

    // Completes when the notice hides. While one is shown, gives that one's completion.
    QFuture<void> showNewVersionNotice(const QString &installedVersion, const QString &serverVersion);
    void hideNewVersionNotice();
    bool noticeShown() const { return m_shown; }
    QString noticeServerVersion() const { return m_serverVersion; }

    // The buttons.
    void getNewVersion();
    void openChangelog();
    void acknowledge();

Q_SIGNALS:
    void noticeShownChanged(bool shown);

private:
    void handleAnswer(int status, const QByteArray &body);
    void storeAcknowledged();

    AppSettings *m_settings;
    std::shared_ptr<ReleaseInfoBox> m_box;
    Options m_options;
    NewVersionNoticeView *m_view = nullptr;
    bool m_shown = false;
    QString m_serverVersion;
    std::shared_ptr<QPromise<void>> m_hidden;
};

} // namespace halvane
