#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QWidget;

namespace halvane {

class RoutePattern;

// A navigation's extra that asks listing screens for a fresh build.
struct ScreenKey
{
    QString id;
};
// A key no other navigation has.
ScreenKey uniqueScreenKey();

// One resolved location: the route pattern that matched, the path and query parameters, the
// fragment and the extra handed over with the navigation.
struct RouteMatch
{
    QString location;
    QString pattern;
    QString path;
    QString query;
    QString fragment;
    QMap<QString, QString> pathParameters;
    std::any extra;

    QString pathParameter(const QString &name) const { return pathParameters.value(name); }
    bool hasQueryKey(const QString &key) const;
    std::optional<QString> queryValue(const QString &key) const;
    // The extra as T; RouteBuildError when it is missing or of another type.
    template <class T> T requireExtra() const;
};

// A route whose builder cannot make its page (wrong or missing extra, bad path parameter).
class RouteBuildError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

template <class T> T RouteMatch::requireExtra() const
{
    if (const T *value = std::any_cast<T>(&extra))
        return *value;
    throw RouteBuildError("The route " + pattern.toStdString() + " needs an extra of another type");
}

using RoutePageBuilder = std::function<QWidget *(const RouteMatch &)>;

struct RouteOptions
{
    // The drawer and the bottom bar beside the page; off for full-screen pages (sign-in, preview).
    bool showsNavigation = true;
};

// The route table: every pattern of the app in its fixed order (first match wins). Each feature
// registers the page of its own routes; a pattern without a page shows the router's error page.
class RouteTable
{
public:
    RouteTable();
    ~RouteTable();
    RouteTable(const RouteTable &) = delete;
    RouteTable &operator=(const RouteTable &) = delete;

    // The patterns in table order.
    static const QStringList &patterns();

    // std::invalid_argument for a pattern that is not in the table or already has a page.
    void registerPage(const QString &pattern, RoutePageBuilder build, RouteOptions options = {});
    bool hasPage(const QString &pattern) const;

    // The first pattern matching the location's path, whether a page is registered or not.
    std::optional<RouteMatch> resolve(const QString &location, std::any extra = {}) const;
    // Builds the page of a match; nullptr when the pattern has no page. Builder errors propagate.
    QWidget *build(const RouteMatch &match) const;
    RouteOptions options(const QString &pattern) const;

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace halvane
