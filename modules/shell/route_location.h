#pragma once

#include <QString>

#include <optional>

namespace halvane {

class ListingPageSource;

// A location text split into its path, query (without "?") and fragment (without "#").
struct RouteLocationParts
{
    QString path;
    QString query;
    QString fragment;
    bool hasQuery = false;
    bool hasFragment = false;

    static RouteLocationParts split(const QString &location);
    QString join() const;
};

// The redirect run before every navigation: the share and sign-in locations and the public
// screens pass; every other location goes to "/login" while no storage profile is selected.
QString globalRedirect(const QString &location, bool profileSelected);

// Each "/"-separated segment percent-encoded.
QString encodeRoutePath(const QString &key);

// "/s/" + share data, or the folder route below it; "#" + anchor whenever an anchor is given.
QString sharedLinkRoute(
    const QString &shareData, const std::optional<QString> &anchor, const QString &subfolderKey);
// "/link/" + share id, or the folder route below it; "#" + anchor only for a non-empty anchor.
QString shareLinkRoute(const QString &shareId, const std::optional<QString> &anchor,
    const std::optional<QString> &subfolderKey = std::nullopt);

// The location of a folder (or of the root when root is set) seen from the given listing, with
// the listing's sort carried along.
QString listingRouteFor(const ListingPageSource &current, const QString &folderKey, bool root);

// The location for a log line or crash breadcrumb: share data, share ids, sign-in codes and the
// fragment (a share's key material) are left out.
QString loggableLocation(const QString &location);

// The in-app location a "halvane://" link stands for: "halvane://halvane/login" and
// "halvane:///login" give "/login", "halvane://sync" gives "/sync". Nothing for other links.
std::optional<QString> locationForAppLink(const QString &link);

} // namespace halvane
