#include "core/applock/native_authenticator.h"

#include <QFuture>

namespace halvane {

QFuture<bool> UnavailableNativeAuthenticator::authenticate(const QString &, bool)
{
    return QtFuture::makeReadyFuture(false);
}

std::shared_ptr<NativeAuthenticator> platformNativeAuthenticator()
{
    return std::make_shared<UnavailableNativeAuthenticator>();
}

} // namespace halvane
