#include "profiles/ui/connection_screen_host.h"

#include "core/logging/logger.h"
#include "profiles/profile_controller.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace halvane {

ConnectionScreenHost &ConnectionScreenHost::instance()
{
    static ConnectionScreenHost host;
    return host;
}

void ConnectionScreenHost::toast(
    const QString &text, int durationMs, const QString &actionLabel, Action action) const
{
    if (showToast)
        showToast(text, durationMs, actionLabel, std::move(action));
}

void ConnectionScreenHost::errorToast(const QString &text, int durationMs) const
{
    if (showErrorToast) {
        showErrorToast(text, durationMs);
        return;
    }
    Logger::get(QLatin1String(kInstanceLoggerName)).severe(QStringLiteral("Error prompt: ") + text);
}

void ConnectionScreenHost::warningToast(
    const QString &text, int durationMs, const QString &actionLabel, Action action) const
{
    if (showWarningToast) {
        showWarningToast(text, durationMs, actionLabel, std::move(action));
        return;
    }
    Logger::get(QLatin1String(kInstanceLoggerName)).warning(QStringLiteral("Warning prompt: ") + text);
}

void ConnectionScreenHost::overlay(const QString &text) const
{
    if (showLoadingOverlay)
        showLoadingOverlay(text);
}

void ConnectionScreenHost::hideOverlay() const
{
    if (hideLoadingOverlay)
        hideLoadingOverlay();
}

void ConnectionScreenHost::push(const QString &location, const std::any &extra) const
{
    if (pushRoute)
        pushRoute(location, extra);
}

void ConnectionScreenHost::go(const QString &location, const std::any &extra) const
{
    if (goToRoute)
        goToRoute(location, extra);
}

void ConnectionScreenHost::open(const QUrl &url) const
{
    if (openUrl)
        openUrl(url);
}

ProfileController &ConnectionScreenHost::controller() const
{
    if (profiles)
        return *profiles;
    if (ProfileController *app = ProfileController::appController())
        return *app;
    static ProfileController fallback;
    return fallback;
}

void ConnectionScreenHost::openRootListing() const
{
    if (openRoot)
        openRoot();
    else
        go(QStringLiteral("/"));
}

QFuture<void> ConnectionScreenHost::switchToNewProfile(const StorageProfile &profile) const
{
    const ConnectionScreenHost host = *this;
    return controller().switchProfile(profile).then(&controller(), [host] { host.openRootListing(); });
}

ConnectionCheckUi ConnectionScreenHost::checkUi() const
{
    ConnectionCheckUi ui;
    const ConnectionScreenHost host = *this;
    ui.showMessageBar = [host](const QString &text, std::chrono::milliseconds duration, const QString &label,
                            std::function<void()> action) {
        if (host.showMessageBar)
            host.showMessageBar(text, int(duration.count()), label, std::move(action));
        else
            host.toast(text, int(duration.count()), label, std::move(action));
    };
    ui.showLoadingOverlay = [host](const QString &text) { host.overlay(text); };
    ui.hideLoadingOverlay = [host] { host.hideOverlay(); };
    ui.showErrorToast = [host](const QString &text, std::chrono::milliseconds duration) {
        host.errorToast(text, int(duration.count()));
    };
    return ui;
}

namespace {

// Deployment values; the environment may point a build at another site.
QUrl siteUrl(const char *variable, const char *fallback, const QString &path)
{
    const QString base = QProcessEnvironment::systemEnvironment().value(
        QString::fromLatin1(variable), QString::fromLatin1(fallback));
    QString joined = base;
    while (joined.endsWith(u'/'))
        joined.chop(1);
    return QUrl(joined + path);
}

} // namespace

QObject *pageOutlivingContext()
{
    return QCoreApplication::instance();
}

QUrl documentationUrl(const QString &path)
{
    return siteUrl("HALVANE_DOCS_ORIGIN", "https://docs.halvane.app", path);
}

QUrl websiteUrl(const QString &path)
{
    return siteUrl("HALVANE_WEBSITE_ORIGIN", "https://halvane.app", path);
}

} // namespace halvane
