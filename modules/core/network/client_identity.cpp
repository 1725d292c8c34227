/*
 * Builds the user agent from product name and version, and asks a replaceable query whether a
 * custom setting may take its place.
 */
#include "core/network/client_identity.h"

#include "core/settings/app_settings.h"
#include "core/update/app_version.h"

#include <mutex>

namespace halvane {

namespace {
std::mutex queryMutex;
std::function<bool()> externalProfileQuery;
} // namespace

void setExternalProfileQuery(std::function<bool()> query)
{
    std::lock_guard lock(queryMutex);
    externalProfileQuery = std::move(query);
}

bool isExternalProfile()
{
    // The query is copied and then called without the mutex, so it may run long or set another
    // query without a deadlock.
    std::function<bool()> query;
    {
        std::lock_guard lock(queryMutex);
        query = externalProfileQuery;
    }
    return query ? query() : false;
}

QString clientIdentityString(bool libraryForm)
{
    if (isExternalProfile()) {
        if (const AppSettings *settings = AppSettings::instance()) {
            // The custom text wins over libraryForm too: no "/lib" is added to it.
            if (const auto custom = settings->customUserAgent())
                return *custom;
        }
    }
    QString identity = productName();
    const QString version = appVersion();
    // Without a version the slash goes as well, as in "Halvane (Linux)".
    if (!version.isEmpty())
        identity += QLatin1Char('/') + version;
    identity += QStringLiteral(" (Linux)");
    if (libraryForm)
        identity += QStringLiteral("/lib");
    return identity;
}

} // namespace halvane
