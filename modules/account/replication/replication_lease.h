#pragma once

#include "account/hosted_api_types.h"

#include "profiles/storage_profile.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace halvane {

class Clock;
class ProfileController;

// The reply of the hosted API's replication info: the account's exchange name lease.
using ReplicationInfo = HostedReplicationInfo;

// The exchange to use now and until when.
struct ReplicationTarget
{
    QString exchangeName;
    QDateTime expiry;
};

// No hosted account is signed in: nothing is sent or received.
class NoHostedAccountError : public std::runtime_error
{
public:
    NoHostedAccountError();
};

// The lease of the account's exchange name, kept in the hosted profile (replicationName,
// replicationExpiry) and renewed through the hosted API only when unset or past. UI thread.
class ReplicationLease : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        // The stored hosted profile (findStoredManagedProfile), none when signed out.
        std::function<QFuture<std::optional<StorageProfile>>()> storedHostedProfile;
        // The hosted API's replication info for that profile.
        std::function<QFuture<ReplicationInfo>(const StorageProfile &hostedProfile)> fetchReplicationInfo;
        // Stores the profile with its new lease (the stored list must exist) and refreshes the
        // current profile when it is that one.
        std::function<QFuture<void>(const StorageProfile &hostedProfile)> storeHostedProfile;
        // The clock the expiry is compared with; the system clock when unset.
        Clock *clock = nullptr;
    };

    explicit ReplicationLease(Services services, QObject *parent = nullptr);

    // The store-backed services over the app's profile controller.
    static Services profileStoreServices(ProfileController &profiles,
        std::function<QFuture<ReplicationInfo>(const StorageProfile &hostedProfile)> fetchReplicationInfo,
        Clock *clock = nullptr);

    // ("halvane_" + name, expiry) of the stored lease while it holds; else a new lease fetched
    // and stored first. Overlapping calls share one renewal, and the answer is kept until the
    // expiry or forget(), so a batch of events reads the store once. Fails with
    // NoHostedAccountError when signed out, or with the API's or the store's failure.
    QFuture<ReplicationTarget> fetchReplicationTarget();
    // The stored profiles changed (sign-in, sign-out, removal): the next call reads them again.
    void forget();
    // The profile with the new lease, stored.
    QFuture<StorageProfile> storeReplicationInfo(
        const StorageProfile &hostedProfile, const ReplicationInfo &info);

    Clock &clock() const;

private:
    Services m_services;
    std::optional<QFuture<ReplicationTarget>> m_pending;
    std::optional<ReplicationTarget> m_known;
    quint64 m_generation = 0;
};

} // namespace halvane
