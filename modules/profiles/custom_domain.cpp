/*
 * Cleans up a typed share-link domain and stores it in the profile through the controller.
 */
#include "profiles/custom_domain.h"

#include "core/util/text_helpers.h"
#include "profiles/profile_controller.h"

namespace halvane {

std::optional<QString> customDomainFromInput(const std::optional<QString> &typed)
{
    if (!typed)
        return std::nullopt;
    QString domain
        = removePrefix(removePrefix(typed->trimmed(), QStringLiteral("http://")), QStringLiteral("https://"));
    while (domain.endsWith(u'/'))
        domain.chop(1);
    if (domain.isEmpty())
        return std::nullopt;
    return domain;
}

QFuture<StorageProfile> saveCustomDomain(
    ProfileController &controller, const StorageProfile &profile, const std::optional<QString> &typed)
{
    return controller.saveProfileOption(
        profile, ProfileChanges().set(&StorageProfile::customDomain, customDomainFromInput(typed)));
}

} // namespace halvane
