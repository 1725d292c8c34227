#include "account/replication/replication_receiver.h"

#include "account/replication/replication_async.h"
#include "account/replication/replication_broker_client.h"
#include "account/replication/replication_lease.h"
#include "account/replication/replication_names.h"
#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"
#include "browser/listings/listing_changes.h"
#include "core/logging/logger.h"
#include "core/util/clock.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Object keys of an encrypted profile say nothing of the names only while the names are
// encrypted; its event lines never carry them.
QString loggableMessage(const QByteArray &body, const std::optional<StorageProfile> &profile)
{
    const QString text = QString::fromUtf8(body);
    if (!profile || !profile->encryptionKey)
        return text;
    try {
        nlohmann::json json = nlohmann::json::parse(body.toStdString());
        if (json.is_object() && json.contains("id"))
            json["id"] = "[hidden]";
        return QString::fromStdString(json.dump());
    } catch (const std::exception &) {
        return QStringLiteral("[%1 bytes]").arg(body.size());
    }
}

} // namespace

bool isPlausibleReplicatedKey(const QString &key)
{
    if (key.isEmpty() || key.startsWith(QLatin1Char('/')) || key.toUtf8().size() > 1024)
        return false;
    for (const QChar c : key) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    QString path = key;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    for (const QStringView segment : QStringView(path).split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

QString hideExchangeName(const QString &text, const QString &exchangeName)
{
    if (exchangeName.isEmpty())
        return text;
    QString hidden = text;
    return hidden.replace(exchangeName, QStringLiteral("[exchange]"));
}

ReplicationReceiver::ReplicationReceiver(ReplicationBrokerClient &client, ReplicationLease &lease,
    BrowserController &browser, Services services, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_lease(lease)
    , m_browser(browser)
    , m_services(std::move(services))
    , m_tail(QtFuture::makeReadyFuture())
{
    m_decoder.setMaxThreadCount(1);
    connect(&m_client, &ReplicationBrokerClient::messageReceived, this,
        &ReplicationReceiver::receiveReplicationMessage);
    connect(&m_client, &ReplicationBrokerClient::connectionLost, this, &ReplicationReceiver::connectionLost);
}

ReplicationReceiver::~ReplicationReceiver()
{
    m_expiryTimer.reset();
    m_reconnectTimer.reset();
    m_decoder.waitForDone();
}

Clock &ReplicationReceiver::clock() const
{
    return m_services.clock ? *m_services.clock : systemClock();
}

std::optional<StorageProfile> ReplicationReceiver::currentProfile() const
{
    return m_services.currentProfile ? m_services.currentProfile() : ProfileState::instance().current();
}

void ReplicationReceiver::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

QFuture<void> ReplicationReceiver::serial(std::function<QFuture<void>()> step)
{
    // The previous step's outcome does not matter: steps never fail, they log.
    m_tail = continueOn(m_tail, this, [step](QFuture<void>) { return step(); }).unwrap();
    return m_tail;
}

QFuture<void> ReplicationReceiver::setupNotifyReceiver()
{
    return serial([this] { return setUp(); });
}

QFuture<void> ReplicationReceiver::cancelNotifyReceiver()
{
    return serial([this] { return tearDown(); });
}

QFuture<void> ReplicationReceiver::renewNotifyReceiver()
{
    log().fine(QStringLiteral("Cancel listener ") + m_exchange);
    serial([this] { return tearDown(); });
    return serial([this] { return setUp(); });
}

QFuture<void> ReplicationReceiver::setUp()
{
    const std::optional<StorageProfile> profile = currentProfile();
    if (!profile || !crossDeviceSyncEnabledOrDefault(*profile))
        return QtFuture::makeReadyFuture();
    if (m_state == State::stopped)
        setState(State::starting);
    QFuture<void> started = continueOn(
        m_lease.fetchReplicationTarget(), this, [this](QFuture<ReplicationTarget> fetched) {
            const ReplicationTarget target = takeResult(fetched);
            const qint64 untilExpiry = target.expiry.toMSecsSinceEpoch() - clock().nowMs();
            // Just past the expiry: a lease counts as expired only once it lies before now.
            m_expiryTimer
                = clock().startTimer(std::max(std::chrono::milliseconds(untilExpiry + 1), kMinimumLeaseDelay),
                    [this] { renewNotifyReceiver(); });
            // Known before consuming starts, so that its first messages are taken.
            m_exchange = target.exchangeName;
            m_queue = replicationQueueName(m_services.installationId, target.exchangeName);
            return continueOn(
                m_client.startConsuming(m_exchange, m_queue), this, [this, untilExpiry](QFuture<void> done) {
                    takeResult(done);
                    log().fine(QStringLiteral("Setting up listener, exchange: %1, queue: %2. Expiry in %3s")
                                   .arg(m_exchange, m_queue)
                                   .arg(untilExpiry / 1000));
                    m_reconnectAttempts = 0;
                    m_reconnectTimer.reset();
                    setState(State::listening);
                });
        }).unwrap();
    return continueOn(started, this, [this](QFuture<void> done) {
        try {
            takeResult(done);
        } catch (const NoHostedAccountError &) {
            log().warning(
                QStringLiteral("setupNotifyReceiver - In order to enable listing replication, it is required "
                               "to login to Halvane account."));
            m_expiryTimer.reset();
            setState(State::stopped);
        } catch (const BrokerError &error) {
            log().warning(QStringLiteral("Failed to setupNotifyReceiver: ")
                + hideExchangeName(errorText(error), m_exchange) + QStringLiteral(", "));
            scheduleReconnect();
        } catch (const std::exception &error) {
            log().warning(QStringLiteral("Failed to setupNotifyReceiver: ")
                + hideExchangeName(errorText(error), m_exchange) + QStringLiteral(", "));
            m_expiryTimer.reset();
            setState(State::stopped);
        }
    });
}

QFuture<void> ReplicationReceiver::tearDown()
{
    m_expiryTimer.reset();
    m_reconnectTimer.reset();
    m_reconnectAttempts = 0;
    const QString exchange = m_exchange;
    const QString queue = m_queue;
    m_exchange.clear();
    m_queue.clear();
    setState(State::stopped);
    QFuture<void> stopped
        = exchange.isEmpty() ? QtFuture::makeReadyFuture() : m_client.stopConsuming(exchange, queue);
    return continueOn(stopped, this, [this, exchange](QFuture<void> done) {
        try {
            takeResult(done);
        } catch (const std::exception &error) {
            log().warning(QStringLiteral("Cancel notify received failed ")
                + hideExchangeName(errorText(error), exchange));
        }
        return m_client.disconnectFromBroker();
    }).unwrap();
}

void ReplicationReceiver::scheduleReconnect()
{
    const std::chrono::milliseconds doubled(
        kFirstReconnectDelay.count() << std::min(m_reconnectAttempts, 10));
    const std::chrono::milliseconds delay = std::min(doubled, kMaxReconnectDelay);
    ++m_reconnectAttempts;
    setState(State::reconnecting);
    m_reconnectTimer = clock().startTimer(delay, [this] { setupNotifyReceiver(); });
}

void ReplicationReceiver::connectionLost(const QString &reason)
{
    if (m_state != State::listening)
        return;
    log().info(
        QStringLiteral("Replication connection lost, reconnecting: ") + hideExchangeName(reason, m_exchange));
    scheduleReconnect();
}

void ReplicationReceiver::receiveReplicationMessage(const QString &exchange, const QByteArray &body)
{
    if (exchange != m_exchange || m_state == State::stopped)
        return;
    const std::optional<StorageProfile> profile = currentProfile();
    log().finer(QStringLiteral("Receive message ") + exchange + QStringLiteral(", message: ")
        + loggableMessage(body, profile));
    ReplicationEvent event;
    try {
        event = ReplicationEvent::fromJsonText(body);
    } catch (const ReplicationEventError &error) {
        log().warning(QStringLiteral("Dropped a replication message: ") + errorText(error));
        Q_EMIT messageHandled(false);
        return;
    }
    if (event.installationId == m_services.installationId) {
        Q_EMIT messageHandled(false);
        return;
    }
    const QString profileKey = profile ? profileIdWithoutEncryptionKey(*profile) : QString();
    if (!profile || event.credentialsId != profileKey) {
        log().finest(QStringLiteral("Ignored a replication event of another profile"));
        Q_EMIT messageHandled(false);
        return;
    }
    if (!isPlausibleReplicatedKey(event.id)) {
        log().warning(QStringLiteral("Dropped a replication event whose key cannot belong to the profile"));
        Q_EMIT messageHandled(false);
        return;
    }

    auto entry = makeFileEntry();
    entry->id = event.id;
    entry->type = event.isFolder() ? QStringLiteral("folder") : QStringLiteral("file");
    const bool removal = event.isRemoval();
    if (!removal) {
        if (event.file_size)
            entry->file_size = event.file_size;
        if (event.etag)
            entry->etag = *event.etag;
        entry->updated_at = event.updated_at;
    }
    struct Decoded
    {
        FileEntryPtr entry;
        EntryNameDecoder names;
    };
    // Name keys may need deriving, which never runs on the UI thread.
    const StorageProfile owner = *profile;
    QFuture<Decoded> decoding = QtConcurrent::run(&m_decoder, [owner, entry] {
        Decoded decoded { entry, EntryNameDecoder(owner) };
        completeEntryFromKey(*decoded.entry, &decoded.names);
        return decoded;
    });
    continueOn(decoding, this, [this, profileKey, removal](QFuture<Decoded> done) {
        Decoded decoded;
        try {
            decoded = takeResult(done);
        } catch (const std::exception &error) {
            log().warning(QStringLiteral("Dropped a replication event: ") + errorText(error));
            Q_EMIT messageHandled(false);
            return;
        }
        const std::optional<StorageProfile> now = currentProfile();
        if (!now || profileIdWithoutEncryptionKey(*now) != profileKey) {
            Q_EMIT messageHandled(false);
            return;
        }
        if (removal) {
            removeEntriesFromListing(m_browser, m_browser.activeListing(), { decoded.entry },
                { .runAffectedSyncTasks = true, .sendRemovalNotice = false });
        } else {
            insertReplicatedEntry(m_browser, {}, decoded.entry, &decoded.names);
        }
        Q_EMIT messageHandled(true);
    });
}

} // namespace halvane
