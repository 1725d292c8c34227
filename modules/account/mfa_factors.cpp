/*
 * Lists the account's TOTP factors, refreshing the session before each listing so that a failed
 * refresh ends the call before the factors are asked for.
 */
#include "account/mfa_factors.h"

namespace halvane {

QFuture<FactorList> listVerifiedTotpFactors(HostedAuthClient &client)
{
    return client.refreshSession().then(&client, [&client](const AuthSession &) { return client.listFactors(); }).unwrap();
}

QFuture<std::optional<MfaFactor>> loadTotpFactorState(HostedAuthClient &client, const std::optional<StorageProfile> &current)
{
    // Without a managedUserId no request is sent, not even the refresh.
    if (!current || !current->managedUserId)
        return QtFuture::makeReadyFuture(std::optional<MfaFactor>());
    return listVerifiedTotpFactors(client).then([](const FactorList &factors) {
        return factors.totp.isEmpty() ? std::optional<MfaFactor>() : std::optional<MfaFactor>(factors.totp.first());
    });
}

} // namespace halvane
