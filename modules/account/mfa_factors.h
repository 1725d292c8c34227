#pragma once

#include "account/hosted_auth_client.h"
#include "profiles/storage_profile.h"

#include <QFuture>

#include <optional>

namespace halvane {

// The user's factors and the verified TOTP ones among them, after a refresh of the session
// (without one: "Auth session missing!").
QFuture<FactorList> listVerifiedTotpFactors(HostedAuthClient &client);

// The account section's factor: for a hosted profile the first verified TOTP factor or none;
// other profiles ask nothing and get none.
QFuture<std::optional<MfaFactor>> loadTotpFactorState(HostedAuthClient &client, const std::optional<StorageProfile> &current);

} // namespace halvane
