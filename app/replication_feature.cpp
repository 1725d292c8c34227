/*
 * Builds the listing replication object and ties it to the events that feed, restart or stop it.
 * Published transfer entries go to its publisher, a profile switch restarts it, and an account
 * removal stops and then restarts it. The caller owns the result, while the hooks registered here
 * hold only plain or guarded pointers to it.
 */
#include "replication_feature.h"

#include "app_context.h"

#include "account/account_services.h"
#include "account/account_state.h"
#include "account/hosted_api.h"
#include "account/replication/listing_replication.h"
#include "account/replication/replication_publisher.h"
#include "core/logging/logger.h"
#include "core/settings/secure_settings_store.h"
#include "profiles/profile_controller.h"
#include "transfers/transfer_manager.h"

#include <QPointer>

namespace halvane {

std::unique_ptr<ListingReplication> makeListingReplication(AppContext &context)
{
    if (!context.account || !context.browser || !context.profiles)
        return nullptr;
    // Without an installation id the feature stays off for this run: the failure is logged and the
    // caller gets null, the same as without an account.
    QString installationId;
    try {
        installationId = SecureSettingsStore().getOrCreateInstallationId();
    } catch (const std::exception &error) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Listing replication is off: no installation id"),
                QString::fromUtf8(error.what()));
        return nullptr;
    }
    // The fetch callback keeps this plain pointer, so the account services must outlive the
    // replication object.
    HostedApi *api = &context.account->api();
    ListingReplication::Dependencies dependencies;
    dependencies.profiles = context.profiles.get();
    dependencies.browser = context.browser.get();
    dependencies.fetchReplicationInfo
        = [api](const StorageProfile &profile) { return api->fetchReplicationInfo(profile); };
    dependencies.installationId = installationId;
    auto replication = std::make_unique<ListingReplication>(std::move(dependencies));
    ListingReplication *listing = replication.get();
    // The replication object is the connection's receiver, so Qt drops the connection when it is
    // destroyed and the captured pointer is not used afterwards.
    QObject::connect(context.transfers.get(), &TransferManager::entryPublished, listing,
        [listing](const FileEntryPtr &entry) {
            if (entry)
                listing->publisher().publishEntryChangeForReplication(*entry);
        });
    context.profiles->addSwitchHook(
        [guarded = QPointer<ListingReplication>(listing)](const StorageProfile &) {
            if (guarded)
                (void)guarded->restart();
            // The switch gets a finished future at once and does not wait for the restart.
            return QtFuture::makeReadyFuture();
        });
    context.services.setReplication = [listing](bool on) { (void)listing->setReplication(on); };
    // Sign-out and every profile removal end the receiver; it sets up again for what remains
    // selected when that still may replicate (a hosted account stored, the option on).
    AccountState &account = context.account->state();
    // The hooks are copied, one is replaced and the set is stored back, so hooks installed earlier
    // by others stay in place.
    AccountState::RemovalHooks removal = account.removalHooks();
    removal.cancelNotifyReceiver = [guarded = QPointer<ListingReplication>(listing)] {
        if (!guarded)
            return;
        (void)guarded->stop();
        (void)guarded->restart();
    };
    account.setRemovalHooks(std::move(removal));
    (void)listing->restart();
    return replication;
}

} // namespace halvane
