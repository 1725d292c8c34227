#pragma once

#include <QFuture>
#include <QString>

#include <memory>

namespace halvane {

// The operating system's own user verification (biometrics or the system sign-in).
class NativeAuthenticator
{
public:
    virtual ~NativeAuthenticator() = default;

    // Stops a running prompt; may raise.
    virtual void stopAuthentication() = 0;
    // Starts a prompt; the future gives true when the user passed it, or carries the error.
    virtual QFuture<bool> authenticate(const QString &reason, bool biometricOnly) = 0;
    virtual bool canCheckBiometrics() = 0;
    virtual bool isDeviceSupported() = 0;
};

// A Linux desktop has no such service: both questions answer false and a prompt never passes.
class UnavailableNativeAuthenticator : public NativeAuthenticator
{
public:
    void stopAuthentication() override { }
    QFuture<bool> authenticate(const QString &reason, bool biometricOnly) override;
    bool canCheckBiometrics() override { return false; }
    bool isDeviceSupported() override { return false; }
};

std::shared_ptr<NativeAuthenticator> platformNativeAuthenticator();

// True when biometrics can be checked or the device supports verification at all; both
// questions are always asked, in that order.
bool biometricsAvailable(NativeAuthenticator &authenticator);

} // namespace halvane
