/*
 * Holds the fixed list of route patterns and the page builders that features attach to them. The
 * constructor creates an entry for each pattern without a builder, and registerPage fills entries
 * in later. A navigation first resolves a location to a match, then hands that match to build,
 * which finds the entry again by its pattern text. Resolving does not depend on registration, so a
 * known route without a page is told apart from an unknown one only at the build step.
 */
#include "shell/ui/routing/route_table.h"

#include "core/util/text_helpers.h"
#include "shell/route_location.h"
#include "shell/route_pattern.h"

#include <QWidget>

namespace halvane {

// An empty build function marks a pattern that has no page yet.
struct RouteTable::Entry
{
    RoutePattern pattern;
    RoutePageBuilder build;
    RouteOptions options;
};

ScreenKey uniqueScreenKey()
{
    return ScreenKey { randomAlphanumeric(16) };
}

bool RouteMatch::hasQueryKey(const QString &key) const
{
    return QUrlQuery(query).hasQueryItem(key);
}

// Keeps a missing key apart from an empty value: "a=" gives an empty string for "a", and no "a" at
// all gives nullopt. Percent escapes are decoded, so "x%2Fy" comes back as "x/y".
std::optional<QString> RouteMatch::queryValue(const QString &key) const
{
    const QUrlQuery parsed(query);
    if (!parsed.hasQueryItem(key))
        return std::nullopt;
    return parsed.queryItemValue(key, QUrl::FullyDecoded);
}

// The order is part of the behaviour, because resolve takes the first pattern that matches. Put a
// new specific pattern before any broader one that would also accept its path. registerPage
// accepts only texts from this list, spelled exactly the same.
const QStringList &RouteTable::patterns()
{
    static const QStringList table = {
        QStringLiteral("/"),
        QStringLiteral("/about"),
        QStringLiteral("/logs"),
        QStringLiteral("/logs/:loggerName"),
        QStringLiteral("/settings"),
        QStringLiteral("/profile-settings"),
        QStringLiteral("/sync"),
        QStringLiteral("/offline"),
        QStringLiteral("/recent"),
        QStringLiteral("/trash"),
        QStringLiteral("/search"),
        QStringLiteral("/backupController"),
        QStringLiteral("/backupAlbumSelection"),
        QStringLiteral("/backupAlbumPreview"),
        QStringLiteral("/mediaBackup"),
        QStringLiteral("/preview/:path(.*)"),
        QStringLiteral("/play"),
        QStringLiteral("/sessions"),
        QStringLiteral("/manage-accounts"),
        QStringLiteral("/buckets"),
        QStringLiteral("/s3keys"),
        QStringLiteral("/share"),
        QStringLiteral("/shareFiles"),
        QStringLiteral("/links"),
        QStringLiteral("/versions/:id"),
        QStringLiteral("/test"),
        QStringLiteral("/profiles"),
        QStringLiteral("/login"),
        QStringLiteral("/mfa/verify"),
        QStringLiteral("/password-change"),
        QStringLiteral("/logins3"),
        QStringLiteral("/forgot"),
        QStringLiteral("/register"),
        QStringLiteral("/folder/:path(.*)"),
        QStringLiteral("/s/:shareData"),
        QStringLiteral("/link/:shareId"),
        QStringLiteral("/file-browser"),
    };
    return table;
}

RouteTable::RouteTable()
{
    for (const auto &pattern : patterns())
        m_entries.push_back(std::make_unique<Entry>(Entry { RoutePattern(pattern), {}, {} }));
}

// Defined here because Entry is complete only in this file, and unique_ptr needs the complete type
// to delete it.
RouteTable::~RouteTable() = default;

void RouteTable::registerPage(const QString &pattern, RoutePageBuilder build, RouteOptions options)
{
    for (auto &entry : m_entries) {
        if (entry->pattern.text() != pattern)
            continue;
        // Thrown before anything is changed, so the first registration stays in force.
        if (entry->build)
            throw std::invalid_argument("The route " + pattern.toStdString() + " has a page already");
        entry->build = std::move(build);
        entry->options = options;
        return;
    }
    throw std::invalid_argument("The route table has no pattern " + pattern.toStdString());
}

bool RouteTable::hasPage(const QString &pattern) const
{
    for (const auto &entry : m_entries) {
        if (entry->pattern.text() == pattern)
            return bool(entry->build);
    }
    return false;
}

std::optional<RouteMatch> RouteTable::resolve(const QString &location, std::any extra) const
{
    const auto parts = RouteLocationParts::split(location);
    for (const auto &entry : m_entries) {
        // Only the path takes part in matching; query and fragment are carried along in the match
        // for the page to read.
        auto parameters = entry->pattern.match(parts.path);
        if (!parameters)
            continue;
        RouteMatch match;
        match.location = location;
        match.pattern = entry->pattern.text();
        match.path = parts.path;
        match.query = parts.query;
        match.fragment = parts.fragment;
        match.pathParameters = std::move(*parameters);
        // Moving inside the loop is sound because the function returns right after the first
        // match.
        match.extra = std::move(extra);
        return match;
    }
    return std::nullopt;
}

QWidget *RouteTable::build(const RouteMatch &match) const
{
    for (const auto &entry : m_entries) {
        // A null result means that the pattern has no page, and the router then shows its error
        // page. Exceptions from the builder pass through to the caller.
        if (entry->pattern.text() == match.pattern)
            return entry->build ? entry->build(match) : nullptr;
    }
    return nullptr;
}

RouteOptions RouteTable::options(const QString &pattern) const
{
    for (const auto &entry : m_entries) {
        if (entry->pattern.text() == pattern)
            return entry->options;
    }
    // An unknown pattern gets the default options, which show the navigation.
    return {};
}

} // namespace halvane
