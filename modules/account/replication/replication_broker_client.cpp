/*
 * Runs all traffic with an AMQP broker on one worker thread, so that a call returns without
 * waiting for the network. Each public call is queued as a command with a promise, and the worker
 * runs it against the session, which connects and opens channels on demand. Between commands the
 * worker polls the connection for deliveries and closes. Results come back through the returned
 * futures, while deliveries and losses are posted to the owner's thread as signals. A lost
 * connection resets the session's state, so consuming has to be set up again by a new
 * startConsuming call.
 */
#include "account/replication/replication_broker_client.h"

#include "core/logging/logger.h"

#include <QMetaObject>
#include <QPromise>
#include <QSet>
#include <QSysInfo>

#include <amqp.h>
#include <amqp_framing.h>
#include <amqp_tcp_socket.h>

#include <sys/time.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace halvane {

namespace {

// Two channels, because AMQP answers a refused operation by closing its channel: a publish that is
// turned down leaves the consumer running.
constexpr amqp_channel_t kReceiveChannel = 1;
constexpr amqp_channel_t kPublishChannel = 2;
// A queue nobody consumes any more (a device that never came back) is dropped by the broker
// after a day instead of filling for ever.
constexpr int kQueueIdleExpiryMs = 24 * 3600 * 1000;
// The condition variable can't interrupt a poll, so with a live connection a new command may wait
// up to these 100 ms.
constexpr int kIdlePollMs = 100;
// Bounds a burst so that reads get their turn: 450 waiting commands run as 200, a poll, 200, a
// poll, then 50.
constexpr int kCommandsPerPoll = 200;

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Wraps without copying: the QByteArray must outlive the library call, which is why callers keep
// the converted text in named locals instead of passing temporaries.
amqp_bytes_t bytesOf(const QByteArray &bytes)
{
    amqp_bytes_t result;
    result.len = static_cast<size_t>(bytes.size());
    result.bytes = const_cast<char *>(bytes.constData());
    return result;
}

QString textOf(amqp_bytes_t bytes)
{
    return QString::fromUtf8(static_cast<const char *>(bytes.bytes), static_cast<qsizetype>(bytes.len));
}

// Splits into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
timeval timevalOf(std::chrono::milliseconds duration)
{
    timeval tv;
    tv.tv_sec = static_cast<time_t>(duration.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((duration.count() % 1000) * 1000);
    return tv;
}

QString libraryErrorText(int status)
{
    return QString::fromUtf8(amqp_error_string2(status));
}

// What the worker hands back to the client's thread.
struct SessionEvents
{
    std::function<void(const QString &exchange, const QByteArray &body)> delivered;
    std::function<void(const QString &reason)> lost;
};

// The connection and its two channels. Worker thread only.
class Session
{
public:
    Session(ReplicationConnectionSettings settings, SessionEvents events)
        : m_settings(std::move(settings))
        , m_events(std::move(events))
    { }
    ~Session() { close(); }

    bool isConnected() const { return m_connection != nullptr; }
    bool isConsuming() const { return !m_consumerTag.isEmpty(); }

    // Returns at once when connected; otherwise it blocks the worker for the attempts and the
    // pauses between them.
    void ensureConnected()
    {
        if (m_connection)
            return;
        const QString address = QStringLiteral("%1:%2").arg(m_settings.host).arg(m_settings.port);
        // A setting of 0 or less still gives one attempt; 3 attempts have 2 pauses, as none
        // follows the last.
        const int attempts = std::max(1, m_settings.connectionAttempts);
        QString reason;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            log().info(QStringLiteral("Trying to connect to %1 [attempt %2/%3]")
                           .arg(address)
                           .arg(attempt)
                           .arg(attempts));
            reason = tryConnect();
            if (reason.isEmpty())
                return;
            if (attempt < attempts)
                std::this_thread::sleep_for(m_settings.waitBetweenAttempts);
        }
        const QString message = QStringLiteral("Could not connect to %1 after %2 attempts. Giving up")
                                    .arg(address)
                                    .arg(attempts);
        log().severe(message, reason);
        throw BrokerError(message);
    }

    // Leaves a channel that is marked open alone, so operations can simply call it first. The mark
    // is set only after the broker agreed, since check throws otherwise.
    void ensureChannel(amqp_channel_t channel)
    {
        ensureConnected();
        if (m_open[channel])
            return;
        amqp_channel_open(m_connection, channel);
        check(amqp_get_rpc_reply(m_connection), channel, QStringLiteral("Opening a channel"));
        m_open[channel] = true;
    }

    void declareExchange(amqp_channel_t channel, const QString &exchange)
    {
        const auto declare = [&] {
            ensureChannel(channel);
            const QByteArray name = exchange.toUtf8();
            // A fanout exchange copies each message to every queue bound to it, so one publish
            // reaches the queue of each device that bound one.
            amqp_exchange_declare(m_connection, channel, bytesOf(name), amqp_cstring_bytes("fanout"), 0, 0, 0,
                0, amqp_empty_table);
            check(amqp_get_rpc_reply(m_connection), channel, QStringLiteral("Declaring the exchange"));
        };
        try {
            declare();
        } catch (const BrokerError &error) {
            // The channel's flag tells the cases apart: still open means the refusal had another
            // cause and is passed on; closed means one more try on a new channel. A second failure
            // reaches the caller.
            if (error.connectionLost() || m_open[channel])
                throw;
            log().info(QStringLiteral("Channel was already closed, reconnecting"));
            declare();
        }
    }

    // Exchange, queue, binding and consumer are set up in this order because each needs the one
    // before. Repeating the call is allowed: declaring with equal arguments and binding again
    // change nothing on the broker.
    void startConsuming(const QString &exchange, const QString &queue)
    {
        declareExchange(kReceiveChannel, exchange);
        const QByteArray queueName = queue.toUtf8();
        amqp_table_entry_t expiry;
        expiry.key = amqp_cstring_bytes("x-expires");
        expiry.value.kind = AMQP_FIELD_KIND_I32;
        expiry.value.value.i32 = kQueueIdleExpiryMs;
        amqp_table_t arguments { 1, &expiry };
        // Neither exclusive nor auto-deleted, so the queue outlives a dropped connection and goes
        // on collecting messages for a device that comes back before the expiry.
        amqp_queue_declare(m_connection, kReceiveChannel, bytesOf(queueName), 0, 0, 0, 0, arguments);
        check(amqp_get_rpc_reply(m_connection), kReceiveChannel, QStringLiteral("Declaring the queue"));
        const QByteArray exchangeName = exchange.toUtf8();
        amqp_queue_bind(m_connection, kReceiveChannel, bytesOf(queueName), bytesOf(exchangeName),
            amqp_cstring_bytes(""), amqp_empty_table);
        check(amqp_get_rpc_reply(m_connection), kReceiveChannel, QStringLiteral("Binding the queue"));
        // Ends the consumer of an earlier call first, or two would be active on the channel and
        // deliver side by side.
        cancelConsumer();
        // The 1 is no-ack: the broker forgets a message as soon as it is sent, so nothing here
        // acknowledges, and one lost on the way isn't sent again.
        amqp_basic_consume_ok_t *ok = amqp_basic_consume(
            m_connection, kReceiveChannel, bytesOf(queueName), amqp_empty_bytes, 0, 1, 0, amqp_empty_table);
        check(amqp_get_rpc_reply(m_connection), kReceiveChannel, QStringLiteral("Consuming the queue"));
        m_consumerTag = textOf(ok->consumer_tag);
    }

    // The consumer of an earlier set-up; a failure is logged and the set-up goes on.
    void cancelConsumer()
    {
        if (m_consumerTag.isEmpty())
            return;
        // The member is emptied before the request so that no outcome leaves a stale tag behind;
        // the local copy names the consumer.
        const QByteArray tag = m_consumerTag.toUtf8();
        m_consumerTag.clear();
        if (!m_open[kReceiveChannel])
            return;
        try {
            amqp_basic_cancel(m_connection, kReceiveChannel, bytesOf(tag));
            check(
                amqp_get_rpc_reply(m_connection), kReceiveChannel, QStringLiteral("Cancelling the consumer"));
        } catch (const BrokerError &error) {
            if (error.connectionLost())
                throw;
            log().fine(QStringLiteral("Failed to cancel consumer ") + QString::fromUtf8(error.what()));
        }
    }

    // Connects if need be, since the queue and exchange live on the broker even when this side is
    // offline.
    void stopConsuming(const QString &exchange, const QString &queue)
    {
        ensureChannel(kReceiveChannel);
        cancelConsumer();
        // Runs one clean-up step that the broker may refuse. A refusal closes the channel, so it
        // is reopened before each step, and the exchange's deletion is still tried when the
        // queue's was refused. A lost connection ends the whole call.
        const auto tolerate = [&](const std::function<void()> &step) {
            try {
                ensureChannel(kReceiveChannel);
                step();
            } catch (const BrokerError &error) {
                if (error.connectionLost())
                    throw;
                log().fine(
                    QStringLiteral("Replication clean-up refused: ") + QString::fromUtf8(error.what()));
            }
        };
        const QByteArray queueName = queue.toUtf8();
        tolerate([&] {
            amqp_queue_delete(m_connection, kReceiveChannel, bytesOf(queueName), 0, 0);
            check(amqp_get_rpc_reply(m_connection), kReceiveChannel, QStringLiteral("Deleting the queue"));
        });
        // if-unused: the exchange goes with the last device of the account that leaves it.
        const QByteArray exchangeName = exchange.toUtf8();
        tolerate([&] {
            amqp_exchange_delete_t request {};
            request.exchange = bytesOf(exchangeName);
            request.if_unused = 1;
            request.nowait = 0;
            // The list of accepted reply methods ends with 0, as amqp_simple_rpc expects. It
            // returns the reply itself, so no amqp_get_rpc_reply follows.
            const amqp_method_number_t replies[] = { AMQP_EXCHANGE_DELETE_OK_METHOD, 0 };
            check(amqp_simple_rpc(m_connection, kReceiveChannel, AMQP_EXCHANGE_DELETE_METHOD,
                      const_cast<amqp_method_number_t *>(replies), &request),
                kReceiveChannel, QStringLiteral("Deleting the exchange"));
        });
        closeChannel(kReceiveChannel);
    }

    // The exchange is declared once per name while the channel stays open. A finished future means
    // the message was handed to the connection, not that the broker took it: a refusal arrives
    // later as a channel close, seen by poll or a following call.
    void publish(const QString &exchange, const QByteArray &body)
    {
        ensureChannel(kPublishChannel);
        if (!m_publishDeclared.contains(exchange)) {
            declareExchange(kPublishChannel, exchange);
            m_publishDeclared.insert(exchange);
        }
        const QByteArray name = exchange.toUtf8();
        const int status = amqp_basic_publish(m_connection, kPublishChannel, bytesOf(name),
            amqp_cstring_bytes(""), 0, 0, nullptr, bytesOf(body));
        if (status != AMQP_STATUS_OK)
            lose(QStringLiteral("Publishing failed: ") + libraryErrorText(status));
    }

    // Reads what the broker sent for up to the timeout: deliveries, heartbeats (the library
    // answers them), channel and connection closes.
    void poll(std::chrono::milliseconds timeout)
    {
        if (!m_connection)
            return;
        // Lets the library reuse the memory of earlier frames; on a connection that stays open it
        // would otherwise pile up.
        amqp_maybe_release_buffers(m_connection);
        amqp_envelope_t envelope;
        timeval tv = timevalOf(timeout);
        const amqp_rpc_reply_t reply = amqp_consume_message(m_connection, &envelope, &tv, 0);
        if (reply.reply_type == AMQP_RESPONSE_NORMAL) {
            const QString exchange = textOf(envelope.exchange);
            const QByteArray body(static_cast<const char *>(envelope.message.body.bytes),
                static_cast<qsizetype>(envelope.message.body.len));
            amqp_destroy_envelope(&envelope);
            m_events.delivered(exchange, body);
            return;
        }
        if (reply.reply_type != AMQP_RESPONSE_LIBRARY_EXCEPTION)
            lose(QStringLiteral("Unexpected reply from the broker"));
        if (reply.library_error == AMQP_STATUS_TIMEOUT)
            return;
        // Unexpected state means that a frame other than a delivery is waiting; it is read below.
        // Other library errors end the connection.
        if (reply.library_error != AMQP_STATUS_UNEXPECTED_STATE)
            lose(libraryErrorText(reply.library_error));
        amqp_frame_t frame;
        const int status = amqp_simple_wait_frame(m_connection, &frame);
        if (status != AMQP_STATUS_OK)
            lose(libraryErrorText(status));
        if (frame.frame_type != AMQP_FRAME_METHOD)
            return;
        switch (frame.payload.method.id) {
        case AMQP_CHANNEL_CLOSE_METHOD: {
            const auto *close = static_cast<amqp_channel_close_t *>(frame.payload.method.decoded);
            const QString text = textOf(close->reply_text);
            amqp_channel_close_ok_t ok {};
            // AMQP requires this answer before the channel number can be opened again.
            amqp_send_method(m_connection, frame.channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
            channelClosed(frame.channel);
            log().fine(QStringLiteral("Channel closed by the broker: ") + text);
            // Only the receiving side has to be told, as its consumer is gone; the publishing
            // channel is reopened by the next publish.
            if (frame.channel == kReceiveChannel)
                m_events.lost(QStringLiteral("The receiving channel was closed: ") + text);
            break;
        }
        case AMQP_CONNECTION_CLOSE_METHOD: {
            const auto *close = static_cast<amqp_connection_close_t *>(frame.payload.method.decoded);
            const QString text = textOf(close->reply_text);
            amqp_connection_close_ok_t ok {};
            amqp_send_method(m_connection, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
            lose(QStringLiteral("Connection closed by the broker: ") + text);
        }
        case AMQP_BASIC_CANCEL_METHOD:
            m_consumerTag.clear();
            m_events.lost(QStringLiteral("The broker cancelled the consumer"));
            break;
        default:
            break;
        }
    }

    // The polite end: channels and connection closed, nothing reported.
    void close()
    {
        if (!m_connection)
            return;
        for (amqp_channel_t channel : { kReceiveChannel, kPublishChannel })
            closeChannel(channel);
        amqp_connection_close(m_connection, AMQP_REPLY_SUCCESS);
        drop();
    }

private:
    // Empty on success, else why the attempt failed.
    QString tryConnect()
    {
        // Works on a local connection and sets m_connection last, so a failed attempt leaves the
        // session unconnected. Destroying the connection frees its socket too.
        amqp_connection_state_t connection = amqp_new_connection();
        amqp_socket_t *socket = amqp_tcp_socket_new(connection);
        if (!socket) {
            amqp_destroy_connection(connection);
            return QStringLiteral("no socket");
        }
        // Bounds the TCP connect, the handshake and later calls that await a reply, so a silent
        // broker can't hold the worker for ever.
        timeval timeout = timevalOf(m_settings.operationTimeout);
        const QByteArray host = m_settings.host.toUtf8();
        const int status = amqp_socket_open_noblock(socket, host.constData(), m_settings.port, &timeout);
        if (status != AMQP_STATUS_OK) {
            amqp_destroy_connection(connection);
            return libraryErrorText(status);
        }
        amqp_set_handshake_timeout(connection, &timeout);
        amqp_set_rpc_timeout(connection, &timeout);

        const QByteArray version = QByteArrayLiteral(HALVANE_VERSION);
        const QByteArray platform = QSysInfo::prettyProductName().toUtf8();
        amqp_table_entry_t entries[3];
        // The entries point at the byte arrays, which therefore stay in scope until the login has
        // returned.
        const auto property = [&](int index, const char *key, const QByteArray &value) {
            entries[index].key = amqp_cstring_bytes(key);
            entries[index].value.kind = AMQP_FIELD_KIND_UTF8;
            entries[index].value.value.bytes = bytesOf(value);
        };
        const QByteArray product = QByteArrayLiteral("Halvane");
        property(0, "product", product);
        property(1, "version", version);
        property(2, "platform", platform);
        amqp_table_t properties { 3, entries };
        const QByteArray vhost = m_settings.virtualHost.toUtf8();
        const QByteArray user = m_settings.user.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        const amqp_rpc_reply_t reply = amqp_login_with_properties(connection, vhost.constData(),
            m_settings.channelMax, m_settings.frameMax, m_settings.heartbeatSeconds, &properties,
            AMQP_SASL_METHOD_PLAIN, user.constData(), password.constData());
        if (reply.reply_type != AMQP_RESPONSE_NORMAL) {
            QString reason = QStringLiteral("login refused");
            if (reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION)
                reason = libraryErrorText(reply.library_error);
            else if (reply.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION
                && reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD)
                reason = textOf(static_cast<amqp_connection_close_t *>(reply.reply.decoded)->reply_text);
            amqp_destroy_connection(connection);
            return reason;
        }
        m_connection = connection;
        return {};
    }

    // A failed call: a channel close is answered and the channel marked closed; anything else
    // leaves the connection unusable.
    void check(const amqp_rpc_reply_t &reply, amqp_channel_t channel, const QString &what)
    {
        // None of the lose calls returns, so no case falls through into the next.
        switch (reply.reply_type) {
        case AMQP_RESPONSE_NORMAL:
            return;
        case AMQP_RESPONSE_SERVER_EXCEPTION:
            if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
                const auto *close = static_cast<amqp_channel_close_t *>(reply.reply.decoded);
                const QString text
                    = QStringLiteral("%1 (%2)").arg(textOf(close->reply_text)).arg(close->reply_code);
                amqp_channel_close_ok_t ok {};
                amqp_send_method(m_connection, channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
                // Marking precedes the throw, because declareExchange looks at the open flag when
                // it catches the error and decides on a retry.
                channelClosed(channel);
                throw BrokerError(what + QStringLiteral(" failed: ") + text);
            }
            if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
                const auto *close = static_cast<amqp_connection_close_t *>(reply.reply.decoded);
                const QString text = textOf(close->reply_text);
                amqp_connection_close_ok_t ok {};
                amqp_send_method(m_connection, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
                lose(what + QStringLiteral(" failed, connection closed: ") + text);
            }
            lose(what + QStringLiteral(" failed: unexpected reply"));
        case AMQP_RESPONSE_LIBRARY_EXCEPTION:
            lose(what + QStringLiteral(" failed: ") + libraryErrorText(reply.library_error));
        default:
            lose(what + QStringLiteral(" failed: no reply"));
        }
    }

    void channelClosed(amqp_channel_t channel)
    {
        // Forgets what ended with the channel. Slot 0 is unused, since channel 0 carries the
        // connection itself; the check keeps a larger number out of the array.
        if (channel < 3)
            m_open[channel] = false;
        if (channel == kReceiveChannel)
            m_consumerTag.clear();
        // A publish to an exchange that was deleted closes the channel; clearing the names makes
        // the next publish declare it again.
        if (channel == kPublishChannel)
            m_publishDeclared.clear();
    }

    void closeChannel(amqp_channel_t channel)
    {
        if (!m_connection || !m_open[channel])
            return;
        if (channel == kReceiveChannel)
            m_consumerTag.clear();
        const amqp_rpc_reply_t reply = amqp_channel_close(m_connection, channel, AMQP_REPLY_SUCCESS);
        channelClosed(channel);
        if (reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION)
            lose(QStringLiteral("Closing a channel failed: ") + libraryErrorText(reply.library_error));
    }

    [[noreturn]] void lose(const QString &reason)
    {
        // Dropped first, so the session is already reset when the loss is reported. The flag in
        // the exception tells callers that a retry on another channel is pointless.
        drop();
        m_events.lost(reason);
        throw BrokerError(reason, true);
    }

    void drop()
    {
        if (m_connection)
            amqp_destroy_connection(m_connection);
        m_connection = nullptr;
        m_open[0] = m_open[1] = m_open[2] = false;
        m_consumerTag.clear();
        m_publishDeclared.clear();
    }

    ReplicationConnectionSettings m_settings;
    SessionEvents m_events;
    amqp_connection_state_t m_connection = nullptr;
    bool m_open[3] = { false, false, false };
    QString m_consumerTag;
    QSet<QString> m_publishDeclared;
};

} // namespace

class ReplicationBrokerClient::Worker
{
public:
    // The thread starts in the initialiser list and relies on m_thread being declared last, so
    // that the mutex, queue and stop flag exist before run uses them.
    Worker(ReplicationBrokerClient *owner, const ReplicationConnectionSettings &settings)
        : m_session(settings, events(owner))
        , m_thread([this] { run(); })
    { }

    ~Worker()
    {
        {
            // Setting the flag under the lock keeps the worker from missing it between its check
            // and its wait.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // Waits for a command in progress, including its connection attempts. Commands still
        // queued don't run; destroying their promises cancels the futures.
        m_thread.join();
    }

    template <typename Work> QFuture<void> call(Work work)
    {
        // Shared, because std::function needs a copyable callable and QPromise is not copyable.
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back([promise, work = std::move(work)](Session &session) {
                // Exceptions end in the future, so a failing command doesn't stop the worker.
                try {
                    work(session);
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            });
        }
        m_wake.notify_one();
        return future;
    }

private:
    static SessionEvents events(ReplicationBrokerClient *owner)
    {
        // Queued to the owner's thread; the owner joins this thread before it goes, and Qt drops
        // what is still queued for it then.
        SessionEvents events;
        events.delivered = [owner](const QString &exchange, const QByteArray &body) {
            QMetaObject::invokeMethod(
                owner, [owner, exchange, body] { Q_EMIT owner->messageReceived(exchange, body); },
                Qt::QueuedConnection);
        };
        events.lost = [owner](const QString &reason) {
            QMetaObject::invokeMethod(
                owner, [owner, reason] { Q_EMIT owner->connectionLost(reason); }, Qt::QueuedConnection);
        };
        return events;
    }

    void run()
    {
        // The lock is held for the queue and the flag and released for network work, so call
        // doesn't wait for a command to end.
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            int ran = 0;
            while (!m_commands.empty() && ran < kCommandsPerPoll && !m_stop) {
                std::function<void(Session &)> command = std::move(m_commands.front());
                m_commands.pop_front();
                lock.unlock();
                command(m_session);
                ++ran;
                lock.lock();
            }
            if (m_stop)
                break;
            const bool more = !m_commands.empty();
            // Without a connection there is nothing to poll: the worker sleeps until a command or
            // the stop arrives, and a command already waiting runs next.
            if (!m_session.isConnected()) {
                if (!more)
                    m_wake.wait(lock, [this] { return m_stop || !m_commands.empty(); });
                continue;
            }
            lock.unlock();
            try {
                // With more commands waiting the timeout is 0, a mere glance at the socket;
                // otherwise it is up to 100 ms.
                m_session.poll(std::chrono::milliseconds(more ? 0 : kIdlePollMs));
            } catch (const BrokerError &) {
                // Reported through connectionLost; the next call connects again.
            }
            lock.lock();
        }
        lock.unlock();
        // Closed on the worker, which leaves nothing for the session's destructor to do on the
        // owner's thread.
        m_session.close();
    }

    Session m_session;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void(Session &)>> m_commands;
    bool m_stop = false;
    std::thread m_thread;
};

ReplicationBrokerClient::ReplicationBrokerClient(ReplicationConnectionSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_worker(std::make_unique<Worker>(this, m_settings))
{ }

ReplicationBrokerClient::~ReplicationBrokerClient()
{
    m_worker.reset();
}

QFuture<void> ReplicationBrokerClient::startConsuming(const QString &exchange, const QString &queue)
{
    return m_worker->call([exchange, queue](Session &session) { session.startConsuming(exchange, queue); });
}

QFuture<void> ReplicationBrokerClient::stopConsuming(const QString &exchange, const QString &queue)
{
    return m_worker->call([exchange, queue](Session &session) { session.stopConsuming(exchange, queue); });
}

QFuture<void> ReplicationBrokerClient::publish(const QString &exchange, const QByteArray &body)
{
    return m_worker->call([exchange, body](Session &session) { session.publish(exchange, body); });
}

QFuture<void> ReplicationBrokerClient::disconnectFromBroker()
{
    // Runs in turn with the other commands, so those queued earlier finish first; a later one that
    // needs the broker connects again.
    return m_worker->call([](Session &session) { session.close(); });
}

} // namespace halvane
