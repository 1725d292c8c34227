/*
 * Supplies an authenticator that refuses each prompt at once, and answers whether a native prompt
 * can be offered.
 */
#include "core/applock/native_authenticator.h"

#include <QFuture>

namespace halvane {

QFuture<bool> UnavailableNativeAuthenticator::authenticate(const QString &, bool)
{
    return QtFuture::makeReadyFuture(false);
}

bool biometricsAvailable(NativeAuthenticator &authenticator)
{
    // Held in locals because || would skip the second call.
    const bool canCheck = authenticator.canCheckBiometrics();
    const bool supported = authenticator.isDeviceSupported();
    return canCheck || supported;
}

std::shared_ptr<NativeAuthenticator> platformNativeAuthenticator()
{
    return std::make_shared<UnavailableNativeAuthenticator>();
}

} // namespace halvane
