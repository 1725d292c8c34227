/*
 * Builds, takes apart and filters the location texts the app navigates by. RouteLocationParts is
 * the common ground: split and join let the other functions change the path, query or fragment
 * without disturbing the rest. The route builders turn folder keys and share references into
 * locations, globalRedirect decides whether one may be opened without a profile, loggableLocation
 * masks one for logs, and locationForAppLink turns an outside link into one.
 */
#include "shell/route_location.h"

#include "browser/listing_page_source.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace halvane {

namespace {

const QString kRedacted = QStringLiteral("<redacted>");

bool queryHasKey(const QString &query, const QString &key)
{
    return QUrlQuery(query).hasQueryItem(key);
}

} // namespace

// "/folder/a?x=1#k" gives the path "/folder/a", the query "x=1" and the fragment "k".
RouteLocationParts RouteLocationParts::split(const QString &location)
{
    RouteLocationParts parts;
    QString rest = location;
    // The fragment is cut off first, so a "?" after the "#" stays part of the fragment.
    const auto hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        parts.hasFragment = true;
        parts.fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    const auto question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        // The flag keeps "/a?" apart from "/a", so that join gives back the exact text.
        parts.hasQuery = true;
        parts.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    parts.path = rest;
    return parts;
}

QString RouteLocationParts::join() const
{
    QString location = path;
    if (hasQuery)
        location += QLatin1Char('?') + query;
    if (hasFragment)
        location += QLatin1Char('#') + fragment;
    return location;
}

// Returning the location unchanged means no redirect. "/login" itself passes, so the redirect
// target isn't redirected again.
QString globalRedirect(const QString &location, bool profileSelected)
{
    const auto parts = RouteLocationParts::split(location);
    static const QStringList sharePrefixes
        = { QStringLiteral("/s/"), QStringLiteral("/link/"), QStringLiteral("/password-change?code="),
              QStringLiteral("/login?code="), QStringLiteral("/mfa/verify?redirect=") };
    // Compared with the whole location and not the path, because some prefixes reach into the
    // query.
    for (const auto &prefix : sharePrefixes) {
        if (location.startsWith(prefix))
            return location;
    }
    // "/sTest" has six characters and a "/" must follow: "/sTest/x" passes here, "/sTesting" does
    // not.
    if (location.startsWith(QLatin1String("/sTest")) && location.mid(6).startsWith(QLatin1Char('/')))
        return location;
    if (location.startsWith(QLatin1String("/folder/")) && parts.hasQuery
        && queryHasKey(parts.query, QStringLiteral("shareId")))
        return location;
    static const QStringList open = { QStringLiteral("/logs"), QStringLiteral("/profiles"),
        QStringLiteral("/login"), QStringLiteral("/logins3"), QStringLiteral("/mfa/verify"),
        QStringLiteral("/sessions"), QStringLiteral("/register"), QStringLiteral("/forgot"),
        QStringLiteral("/password-change"), QStringLiteral("/about"), QStringLiteral("/settings") };
    // Whole-text equality: a query or fragment after one of these makes it a different location.
    if (open.contains(location))
        return location;
    return profileSelected ? location : QStringLiteral("/login");
}

// The key is split first so that its "/" stay separators: "a b/c#d" becomes "a%20b/c%23d". A
// trailing "/" survives as an empty last segment.
QString encodeRoutePath(const QString &key)
{
    QStringList segments = key.split(QLatin1Char('/'));
    for (auto &segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}

QString sharedLinkRoute(
    const QString &shareData, const std::optional<QString> &anchor, const QString &subfolderKey)
{
    // An empty subfolder key means the top of the share.
    QString location = subfolderKey.isEmpty() ? QStringLiteral("/s/") + shareData
                                              : QStringLiteral("/folder/") + encodeRoutePath(subfolderKey)
            + QStringLiteral("?shareData=") + shareData;
    // Added even when empty, unlike in shareLinkRoute, so the result may end in a bare "#".
    if (anchor)
        location += QLatin1Char('#') + *anchor;
    return location;
}

QString shareLinkRoute(
    const QString &shareId, const std::optional<QString> &anchor, const std::optional<QString> &subfolderKey)
{
    QString location = !subfolderKey || subfolderKey->isEmpty()
        ? QStringLiteral("/link/") + shareId
        : QStringLiteral("/folder/") + encodeRoutePath(*subfolderKey) + QStringLiteral("?shareId=") + shareId;
    if (anchor && !anchor->isEmpty())
        location += QLatin1Char('#') + *anchor;
    return location;
}

QString listingRouteFor(const ListingPageSource &current, const QString &folderKey, bool root)
{
    QString location;
    // A share listing stays within its share: the folder key picks the place there, and root has
    // no say in this part of the route.
    if (current.isShareId())
        location = shareLinkRoute(current.shareRef, current.shareFragment, folderKey);
    else if (current.isShareData())
        location = sharedLinkRoute(current.shareRef, current.shareFragment, folderKey);
    else if (root)
        location = current.isOffline() ? QStringLiteral("/offline") : QStringLiteral("/");
    else
        location = QStringLiteral("/folder/") + encodeRoutePath(folderKey);

    auto parts = RouteLocationParts::split(location);
    QStringList added;
    // Name and ascending are the defaults and are left out, which keeps the common location short.
    if (current.sortColumn != EntrySortColumn::name)
        added << QStringLiteral("column=") + enumToName(current.sortColumn);
    if (current.sortDirection != EntrySortDirection::asc)
        added << QStringLiteral("dir=") + enumToName(current.sortDirection);
    // The root's "/offline" path already says it; a folder route needs the parameter to stay
    // offline.
    if (!root && current.isOffline())
        added << QStringLiteral("offline=1");
    if (!added.isEmpty()) {
        // A folder in a share already has its share reference in the query. It goes in front, and
        // the sort is added behind it with "&".
        if (!parts.query.isEmpty())
            added.prepend(parts.query);
        parts.query = added.join(QLatin1Char('&'));
        parts.hasQuery = true;
    }
    if (parts.path == QLatin1String("/") && parts.hasQuery && parts.query.isEmpty())
        parts.hasQuery = false;
    return parts.join();
}

QString loggableLocation(const QString &location)
{
    auto parts = RouteLocationParts::split(location);
    for (const auto &prefix : { QStringLiteral("/s/"), QStringLiteral("/link/") }) {
        // Everything after the prefix is replaced, further segments included; a bare prefix has
        // nothing to mask and stays.
        if (parts.path.startsWith(prefix) && parts.path.size() > prefix.size())
            parts.path = prefix + kRedacted;
    }
    if (parts.hasQuery) {
        static const QStringList secretKeys = { QStringLiteral("shareData"), QStringLiteral("shareId"),
            QStringLiteral("code"), QStringLiteral("key"), QStringLiteral("token") };
        QStringList items = parts.query.split(QLatin1Char('&'));
        for (auto &item : items) {
            const auto eq = item.indexOf(QLatin1Char('='));
            // The key name is kept and its value masked: "shareId=abc&dir=x" becomes
            // "shareId=<redacted>&dir=x".
            if (eq >= 0 && secretKeys.contains(item.left(eq)))
                item = item.left(eq + 1) + kRedacted;
        }
        parts.query = items.join(QLatin1Char('&'));
    }
    if (parts.hasFragment && !parts.fragment.isEmpty())
        parts.fragment = kRedacted;
    return parts.join();
}

std::optional<QString> locationForAppLink(const QString &link)
{
    static const QString scheme = QStringLiteral("halvane://");
    if (!link.startsWith(scheme, Qt::CaseInsensitive))
        return std::nullopt;
    // Uses the length of the scheme and not its text, since the link may spell it in other letter
    // case.
    QString rest = link.mid(scheme.size());
    const auto end = rest.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    const QString host = end < 0 ? rest : rest.left(end);
    QString tail = end < 0 ? QString() : rest.mid(end);
    if (tail.startsWith(QLatin1Char('?')) || tail.startsWith(QLatin1Char('#')))
        tail.prepend(QLatin1Char('/'));
    // An empty host and the app's own name add nothing to the path; any other host becomes its
    // first segment.
    QString location = host.isEmpty() || host.compare(QLatin1String("halvane"), Qt::CaseInsensitive) == 0
        ? tail
        : QLatin1Char('/') + host + tail;
    if (location.isEmpty())
        location = QStringLiteral("/");
    // One trailing "/" is dropped, as the sign-in links are read.
    auto parts = RouteLocationParts::split(location);
    // The size check keeps the root "/" from becoming an empty path.
    if (parts.path.size() > 1 && parts.path.endsWith(QLatin1Char('/')))
        parts.path.chop(1);
    return parts.join();
}

} // namespace halvane
