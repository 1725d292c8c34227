#include "core/update/update_notice.h"

#include "core/settings/app_settings.h"
#include "core/update/app_version.h"
#include "core/network/http_client.h"
#include "core/logging/logger.h"
#include "core/settings/preferences_store.h"
#include "core/startup/startup_sequence.h"
#include "core/update/version_compare.h"

#include <QDebug>
#include <QTimer>
#include <QUrlQuery>

#include <stdexcept>

namespace halvane {

namespace {

void writeCheckFailed()
{
    qDebug().noquote() << QStringLiteral("Error getting latest release version");
}

} // namespace

UpdateNotice::Options UpdateNotice::defaultOptions(const PreferencesStore *preferences)
{
    Options options;
    if (preferences) {
        try {
            if (const auto origin = preferences->getString(QString::fromLatin1(kReleaseServerOriginKey)))
                options.releaseServerOrigin = *origin;
        } catch (const std::exception &) {
            // A value of another type: the default origin serves.
        }
    }
    // The environment names another release server for a whole deployment (and keeps test runs
    // on loopback); it wins over the preference.
    const QString fromEnvironment = qEnvironmentVariable(kReleaseServerOriginEnvironment);
    if (!fromEnvironment.isEmpty())
        options.releaseServerOrigin = fromEnvironment;
    options.installedVersion = [] { return appVersion(); };
    return options;
}

UpdateNotice::UpdateNotice(
    AppSettings *settings, std::shared_ptr<ReleaseInfoBox> box, Options options, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_box(std::move(box))
    , m_options(std::move(options))
{ }

UpdateNotice::~UpdateNotice()
{
    if (m_hidden)
        m_hidden->finish();
}

void UpdateNotice::setView(NewVersionNoticeView *view)
{
    m_view = view;
}

QUrl UpdateNotice::releaseEndpoint() const
{
    const QString origin = m_options.releaseServerOrigin.trimmed().isEmpty()
        ? QString::fromLatin1(kDefaultReleaseServerOrigin)
        : m_options.releaseServerOrigin.trimmed();
    QUrl url(origin, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return {};
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/version"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), QString::fromLatin1(kReleasePlatform));
    url.setQuery(query);
    return url;
}

void UpdateNotice::queueHomeStartCheck()
{
    if (m_settings && (!m_settings->versionCheckEnabled() || m_settings->versionCheckedThisRun()))
        return;
    QTimer::singleShot(0, this, [this] { checkForNewVersion(); });
}

QFuture<void> UpdateNotice::checkForNewVersion()
{
    if (!m_box)
        return QtFuture::makeReadyFuture();
    QString installed;
    std::optional<QString> acknowledged;
    try {
        installed = m_options.installedVersion ? m_options.installedVersion() : appVersion();
        acknowledged = m_box->lastAcknowledgedVersion();
    } catch (...) {
        writeCheckFailed();
        return QtFuture::makeReadyFuture();
    }
    const QUrl endpoint = releaseEndpoint();
    if (!endpoint.isValid()) {
        writeCheckFailed();
        return QtFuture::makeReadyFuture();
    }

    HttpRequest request;
    request.url = endpoint.toEncoded();
    request.timeout = m_options.timeout;
    return HttpClient::sendAsync(request)
        .then(this,
            [this, installed, acknowledged](const HttpResponse &response) {
                if (response.status != 200)
                    return;
                if (m_settings)
                    m_settings->setVersionCheckedThisRun(true);
                const QString serverVersion = QString::fromUtf8(response.body).trimmed();
                const auto newer = isNewerRelease(serverVersion, installed, acknowledged);
                if (!newer)
                    throw std::runtime_error("unreadable version");
                if (!serverVersion.isEmpty() && *newer)
                    showNewVersionNotice(installed, serverVersion);
            })
        .onFailed(this, [] { writeCheckFailed(); });
}

QFuture<void> UpdateNotice::showNewVersionNotice(
    const QString &installedVersion, const QString &serverVersion)
{
    if (m_shown && m_hidden)
        return m_hidden->future();
    m_shown = true;
    m_serverVersion = serverVersion;
    m_hidden = std::make_shared<QPromise<void>>();
    m_hidden->start();
    if (m_view)
        m_view->showNotice(installedVersion, serverVersion);
    Q_EMIT noticeShownChanged(true);
    return m_hidden->future();
}

void UpdateNotice::hideNewVersionNotice()
{
    const bool wasShown = m_shown;
    m_shown = false;
    if (m_view)
        m_view->hideNotice();
    if (m_hidden) {
        m_hidden->finish();
        m_hidden.reset();
    }
    if (wasShown)
        Q_EMIT noticeShownChanged(false);
}

void UpdateNotice::storeAcknowledged()
{
    if (!m_box)
        return;
    try {
        m_box->setLastAcknowledgedVersion(m_serverVersion);
    } catch (...) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Failed to store the acknowledged version. ") + currentExceptionText());
    }
}

void UpdateNotice::getNewVersion()
{
    const QUrl page(m_options.websiteOrigin + QStringLiteral("/desktop"));
    if (!m_options.openUrl || !m_options.openUrl(page))
        return;
    storeAcknowledged();
    hideNewVersionNotice();
}

void UpdateNotice::openChangelog()
{
    if (m_options.openUrl)
        m_options.openUrl(QUrl(m_options.websiteOrigin + QStringLiteral("/changelog")));
}

void UpdateNotice::acknowledge()
{
    storeAcknowledged();
    hideNewVersionNotice();
}

} // namespace halvane
