#pragma once

#include "account/auth_deep_links.h"
#include "profiles/storage_profile.h"

#include <QFuture>

namespace halvane {

class AccountState;

// Removes any storage profile, in order: per-profile state reset, sign-out of the hosted service
// (hosted profile), its own rclone remote (rclone profile), the stored entry (and the selection
// when it is current), the app's rclone remotes and their re-creation for the remaining
// profiles, the replication receiver, the transfer lists and the offline entry keys. A failed
// sign-out is retried once, logged, and the removal goes on; any other failure ends it there.
QFuture<void> removeProfileAndSignOut(AccountState &state, const StorageProfile &profile);

// Signs out of the hosted service. A refused or failed request is tried once more; when that
// fails too it is logged ("Logout request has failed. Error: ", SEVERE) and the session is ended
// here anyway, so that "empty" is stored. Other errors are passed on.
QFuture<void> logoutFromHostedService(AccountState &state);

// Deletes the account on the service ("delete_user"), removes the current profile and opens
// "/profiles".
QFuture<void> deleteAccountAndProfile(AccountState &state, const NavigateFunction &navigate);

} // namespace halvane
