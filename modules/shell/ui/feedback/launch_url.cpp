/*
 * Checks an address and hands it to an opener that can be swapped. launchUrlSafely() tests scheme
 * and host, then calls the function held by opener(). Failures go through refuse(), which logs the
 * reason.
 */
#include "shell/ui/feedback/launch_url.h"

#include "core/logging/logger.h"
#include "core/network/redaction.h"

#include <QDesktopServices>

namespace halvane {

namespace {

// A local static, so the default is in place whichever function asks first.
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> current
        = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return current;
}

// Gives false so that a caller can log and return in one statement; the address passes redactUrl()
// before it is logged.
bool refuse(const QString &address, const QString &reason)
{
    Logger::get(QString::fromLatin1(kInstanceLoggerName))
        .warning(QStringLiteral("URL: ") + redactUrl(address)
            + QStringLiteral(" couldn't be launched due to: ") + reason);
    return false;
}

} // namespace

void setUrlOpener(std::function<bool(const QUrl &)> next)
{
    // An empty function brings the desktop opener back, so the stored one can be called without a
    // check.
    opener() = next ? std::move(next) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

bool launchUrlSafely(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || !(scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("mailto")))
        return refuse(address, QStringLiteral("only web and mail addresses are opened"));
    // Exempts mailto, whose addresses have no host part.
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return refuse(address, QStringLiteral("the address has no host"));
    try {
        if (!opener()(url))
            return refuse(address, QStringLiteral("the desktop could not open it"));
    } catch (const std::exception &e) {
        // A std::exception from the opener ends here as an ordinary false.
        return refuse(address, QString::fromUtf8(e.what()));
    }
    return true;
}

} // namespace halvane
