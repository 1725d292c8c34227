#pragma once

#include "profiles/storage_profile.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace halvane {

class ProfileController;

// The share-link domain as typed into the share sheet: blanks at both ends, a leading "http://"
// then a leading "https://" and the trailing run of "/" removed; nothing left means no domain.
std::optional<QString> customDomainFromInput(const std::optional<QString> &typed);

// Stores the profile with that domain (none clears it), keeps it current when it is, and gives the
// stored copy. Fails with the store's errors; the share sheet shows them.
QFuture<StorageProfile> saveCustomDomain(
    ProfileController &controller, const StorageProfile &profile, const std::optional<QString> &typed);

} // namespace halvane
