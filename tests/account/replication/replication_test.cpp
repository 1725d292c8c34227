// Listing replication against a real RabbitMQ: two application instances on one account, amqp-tools
// as an independent client, reconnects, channel use and the clean-up of expired leases.
#include "account/replication/listing_replication.h"
#include "account/replication/replication_broker_client.h"
#include "account/replication/replication_lease.h"
#include "account/replication/replication_names.h"
#include "account/replication/replication_publisher.h"
#include "account/replication/replication_receiver.h"
#include "browser/browser_controller.h"
#include "browser/entries/entry_names.h"
#include "browser/entries/entry_row_map.h"
#include "browser/file_index_model.h"
#include "browser/operations/storage_operations.h"
#include "core/logging/logger.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_store.h"
#include "support/fake_clock.h"
#include "support/rabbitmq_peer.h"
#include "support/shared_peer.h"
#include "support/test_env.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <optional>

using namespace halvane;
using namespace halvane::test;

namespace {

// 2027-01-01T00:00:00Z: event times are fixed by the fake clock.
constexpr qint64 kStartMs = 1798761600000;
// Limit in real time for brokers, processes and futures; unlike the event times and lease ends it
// does not follow the fake clock.
constexpr int kWaitMs = 30000;

// The fixture's SetUp calls this first, so a broker that cannot be started ends the test there,
// before a device is built on it.
RabbitMqPeer &broker()
{
    return sharedPeer<RabbitMqPeer>();
}

// Only the address and the password are set. User, virtual host and heartbeat keep the defaults of
// the settings type, and the reconnect test relies on that when it expects a heartbeat of 30
// seconds.
ReplicationConnectionSettings brokerSettings()
{
    ReplicationConnectionSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker().port();
    settings.password = broker().password();
    return settings;
}

// Sixteen random bytes in base64 make 24 characters ending in "==". Two devices of one test
// thereby get different ids, which decides both their queue names and which events they treat as
// their own.
QString newInstallationId()
{
    QByteArray raw(16, Qt::Uninitialized);
    for (char &byte : raw)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toBase64());
}

// Devices built with this default share bucket and credentials, so the profile ids in their events
// match. Changing the bucket name gives another id, and events carrying it are ignored.
StorageProfile bucketProfile()
{
    StorageProfile profile(QStringLiteral("shared-bucket"), QStringLiteral("AKID"), QStringLiteral("SECRET"),
        QStringLiteral("http://127.0.0.1:9"));
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = 9;
    profile.useSSL = false;
    return profile;
}

// Carries no replication name or expiry, so the first fetch of a device finds no lease and has to
// ask the LeaseServer.
StorageProfile hostedProfile()
{
    StorageProfile profile;
    profile.managedUserId = QStringLiteral("user-1");
    profile.managedUserEmail = QStringLiteral("user@example.com");
    return profile;
}

// Folder keys are passed without a trailing slash, because the name is what follows the last one:
// "docs/sub" gives "sub", while "docs/sub/" would give an empty name.
FileEntryPtr entryOf(const QString &key, bool folder = false)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->name = key.section(u'/', -1);
    entry->filePath = key;
    entry->type = folder ? QStringLiteral("folder") : QStringLiteral("file");
    return entry;
}

// The hosted API's side of the lease: one exchange name at a time for the whole account.
struct LeaseServer
{
    QString name;
    QDateTime expireAt;
    // Counts the fetches of all devices sharing this server, so a test can tell a reused lease
    // from a renewed one.
    int calls = 0;
};

// Every log record while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // The callback holds this object's address, hence the unsubscribe in the destructor. The
        // lock is there because records can be logged from other threads while a test reads them.
        m_subscription = Logger::subscribe([this](const LogRecord &record) {
            QMutexLocker lock(&m_mutex);
            m_records.append(record);
        });
    }
    ~LogCapture() { Logger::unsubscribe(m_subscription); }
    // Returns a copy made under the lock, so callers can walk the records while new ones are being
    // added.
    QList<LogRecord> records() const
    {
        QMutexLocker lock(&m_mutex);
        return m_records;
    }
    // Goes through records() and takes no lock of its own; QMutex is not recursive, so locking
    // here as well would deadlock.
    QString textAtOrAbove(int level) const
    {
        QString text;
        for (const LogRecord &record : records()) {
            if (record.level >= level)
                text += record.message + u' ' + record.error + u'\n';
        }
        return text;
    }
    bool has(const QString &message) const { return textAtOrAbove(0).contains(message); }

private:
    mutable QMutex m_mutex;
    QList<LogRecord> m_records;
    int m_subscription = 0;
};

// One application instance with its own home: file index, browser, broker client, lease, receiver
// and publisher, all on one profile of the account.
struct Device
{
    // The initializers use profile, installation and home and hand out addresses of earlier
    // members, so they depend on the declaration order at the end of the struct. The callbacks
    // capture this, which is why a device has to stay where it was built.
    Device(LeaseServer &server, FakeClock &clock, StorageProfile current = bucketProfile())
        : server(server)
        , clock(clock)
        , profile(std::move(current))
        , index(FileIndexModel::Services { &operations, [this] { return profile; }, nullptr, home })
        , browser(BrowserServices {
              &operations, &index, nullptr, {}, [] { return true; }, [this] { return profile; } })
        , client(brokerSettings())
        , lease(leaseServices())
        , receiver(client, lease, browser,
              { [this] { return std::optional<StorageProfile>(profile); }, installation, &clock })
        , publisher(client, lease,
              { [this] { return std::optional<StorageProfile>(profile); }, installation, &clock })
    {
        // Ties the listing to the publisher: entries removed through the browser are announced to
        // the other devices without the test publishing them.
        publisher.connectBrowser(browser);
        // Each message raises handled, but only one that changed the listing raises applied. A
        // device's own event, for instance, leaves handled at 1 and applied at 0.
        QObject::connect(&receiver, &ReplicationReceiver::messageHandled, &receiver, [this](bool wasApplied) {
            ++handled;
            applied += wasApplied ? 1 : 0;
        });
    }

    // Stands in for the stored profile and the hosted API. The server's name and expiry are read
    // at each call, so a test can change them to offer the next lease, and the renewed profile is
    // written back to storedHosted, where the next read finds it.
    ReplicationLease::Services leaseServices()
    {
        ReplicationLease::Services services;
        services.storedHostedProfile = [this] { return QtFuture::makeReadyFuture(storedHosted); };
        services.fetchReplicationInfo = [this](const StorageProfile &) {
            ++server.calls;
            return QtFuture::makeReadyFuture(ReplicationInfo { server.name, server.expireAt });
        };
        services.storeHostedProfile = [this](const StorageProfile &updated) {
            storedHosted = updated;
            return QtFuture::makeReadyFuture();
        };
        services.clock = &clock;
        return services;
    }

    // Returns void because ASSERT_TRUE needs it. A failure leaves only this helper, so the calling
    // test carries on and fails at its next check.
    void startListening()
    {
        receiver.setupNotifyReceiver();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return receiver.state() == ReplicationReceiver::State::listening; }, kWaitMs));
    }

    // The query runs on the database's own worker while this thread keeps its event loop going.
    // Sorting by id gives a fixed order, so tests can compare the whole list.
    QStringList tableIds()
    {
        QFuture<QStringList> ids = index.database(profile)->worker()->run([](QSqlDatabase &db) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select id from entries order by id"));
            QStringList found;
            while (query.next())
                found.append(query.value(0).toString());
            return found;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ids.isFinished(); }, kWaitMs));
        return ids.result();
    }

    // Writes straight to the index table and skips the folder cache; a test that needs the entries
    // in both places adds them to the cache itself.
    void storeRows(const FileEntryList &entries)
    {
        QList<EntryRow> rows;
        for (const FileEntryPtr &entry : entries)
            rows.append(entryRowOf(*entry));
        QFuture<void> written = index.database(profile)->insertEntryRows(rows);
        ASSERT_TRUE(QTest::qWaitFor([&] { return written.isFinished(); }, kWaitMs));
    }

    // The count is a total since the device was built, not since the last wait: after two applied
    // events the next one is awaited with 3.
    bool waitApplied(int count) const
    {
        return QTest::qWaitFor([&] { return applied >= count; }, kWaitMs);
    }
    bool waitHandled(int count) const
    {
        return QTest::qWaitFor([&] { return handled >= count; }, kWaitMs);
    }

    LeaseServer &server;
    FakeClock &clock;
    // The order from here on is part of the design: each member is built after the ones it refers
    // to and destroyed before them.
    StorageProfile profile;
    std::optional<StorageProfile> storedHosted = hostedProfile();
    QString installation = newInstallationId();
    QString home = makeTempDir(QStringLiteral("home"));
    StorageOperations operations;
    FileIndexModel index;
    BrowserController browser;
    ReplicationBrokerClient client;
    ReplicationLease lease;
    ReplicationReceiver receiver;
    ReplicationPublisher publisher;
    int handled = 0;
    int applied = 0;
};

bool visible(const ListingPageSource &page, const QString &key)
{
    return std::any_of(page.visibleEntries.begin(), page.visibleEntries.end(),
        [&](const FileEntryPtr &entry) { return entry->id == key; });
}

// value() gives an empty string for a row that is too short, where indexing would be out of range.
QStringList column(const QList<QStringList> &rows, int index = 0)
{
    QStringList values;
    for (const QStringList &row : rows)
        values.append(row.value(index));
    return values;
}

class ReplicationTest : public ::testing::Test
{
protected:
    // With the level at Finest even the most detailed records reach LogCapture, so a check that
    // some text is missing from the log covers those as well.
    static void SetUpTestSuite() { Logger::root().setLevel(LogLevel::Finest); }

    void SetUp() override
    {
        ASSERT_NO_THROW(broker());
        // The random name gives each test its own exchange on the shared broker, so queues and
        // messages left by another test do not mix in. The lease lasts an hour of the fake clock,
        // the "3600s" looked for in the log.
        server.name = QStringLiteral("acct%1").arg(QRandomGenerator::global()->generate());
        server.expireAt = QDateTime::fromMSecsSinceEpoch(kStartMs + 3600000, Qt::UTC);
    }

    FakeClock clock { kStartMs };
    LeaseServer server;
    LogCapture logs;
};

TEST_F(ReplicationTest, TwoDevicesShowEachOthersAdditionsAndRemovals)
{
    Device a(server, clock);
    Device b(server, clock);
    a.startListening();
    b.startListening();
    EXPECT_EQ(a.receiver.exchangeName(), QStringLiteral("halvane_") + server.name);
    EXPECT_EQ(b.receiver.exchangeName(), a.receiver.exchangeName());
    // One exchange for the account but one queue per installation: each device gets its own copy
    // of an event, instead of the two sharing out one queue's messages.
    EXPECT_NE(b.receiver.queueName(), a.receiver.queueName());
    EXPECT_EQ(b.receiver.queueName(), replicationQueueName(b.installation, b.receiver.exchangeName()));
    EXPECT_TRUE(column(broker().list(QStringLiteral("list_queues"), { QStringLiteral("name") }))
                    .contains(b.receiver.queueName()));
    EXPECT_TRUE(logs.has(QStringLiteral("Setting up listener, exchange: ") + a.receiver.exchangeName()
        + QStringLiteral(", queue: ") + a.receiver.queueName() + QStringLiteral(". Expiry in 3600s")));

    // B has the folder open; A finishes an upload into it.
    const FileEntryPtr docs = entryOf(QStringLiteral("docs"), true);
    b.browser.folderCache().resetFolder(QString());
    b.browser.folderCache().resetFolder(QStringLiteral("docs"));
    auto page = std::make_shared<FolderPageSource>(docs);
    b.browser.setActiveListing(page);
    // The spies are attached before anything is published, so their counts cover the addition as
    // well as the removals that follow.
    QSignalSpy bAnnounced(&b.browser, &BrowserController::entriesRemoved);
    QSignalSpy bSyncs(&b.browser, &BrowserController::syncTasksAffected);

    const FileEntryPtr upload = entryOf(QStringLiteral("docs/report.pdf"));
    upload->file_size = 42;
    upload->etag = QStringLiteral("\"e1\"");
    upload->updated_at = QDateTime::fromMSecsSinceEpoch(kStartMs - 1000, Qt::UTC);
    a.publisher.publishEntryChangeForReplication(*upload);
    ASSERT_TRUE(b.waitApplied(1));
    const FileEntryPtr arrived
        = b.browser.folderCache().find(QStringLiteral("docs"), QStringLiteral("docs/report.pdf"));
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->file_size, 42);
    EXPECT_EQ(arrived->etag, QStringLiteral("\"e1\""));
    // The event carries no name, only the key; the receiving side derives "report.pdf" from
    // "docs/report.pdf".
    EXPECT_EQ(arrived->name, QStringLiteral("report.pdf"));
    EXPECT_EQ(arrived->updated_at, upload->updated_at);
    EXPECT_TRUE(visible(*page, QStringLiteral("docs/report.pdf")));
    // Only the file was announced, yet its parent folder now stands in the root listing and in the
    // table: applying an addition also adds the folder above it.
    EXPECT_TRUE(b.browser.folderCache().find(QString(), QStringLiteral("docs")));
    EXPECT_EQ(b.tableIds(), (QStringList { QStringLiteral("docs"), QStringLiteral("docs/report.pdf") }));
    // A hears its own event on its queue and leaves it alone.
    ASSERT_TRUE(a.waitHandled(1));
    EXPECT_EQ(a.applied, 0);

    // A deletes it: the deletion's way out of the listing announces it.
    a.browser.removeEntriesFromListing({ upload });
    ASSERT_TRUE(b.waitApplied(2));
    EXPECT_FALSE(b.browser.folderCache().find(QStringLiteral("docs"), QStringLiteral("docs/report.pdf")));
    EXPECT_FALSE(visible(*page, QStringLiteral("docs/report.pdf")));
    EXPECT_EQ(b.tableIds(), QStringList { QStringLiteral("docs") });
    // B runs its sync tasks of that folder but does not announce the removal again.
    EXPECT_EQ(bAnnounced.count(), 0);
    // Exactly one signal after an addition and a removal: only the removal runs sync tasks, for
    // the folder that held the file.
    ASSERT_EQ(bSyncs.count(), 1);
    EXPECT_EQ(bSyncs.at(0).at(0).value<FileEntryPtr>()->filePath, QStringLiteral("docs"));
    EXPECT_TRUE(bSyncs.at(0).at(1).toBool());

    // A removed folder runs the sync tasks of the folder itself.
    a.browser.removeEntriesFromListing({ entryOf(QStringLiteral("docs/sub"), true) });
    ASSERT_TRUE(b.waitApplied(3));
    ASSERT_EQ(bSyncs.count(), 2);
    EXPECT_EQ(bSyncs.at(1).at(0).value<FileEntryPtr>()->filePath, QStringLiteral("docs/sub"));
}

TEST_F(ReplicationTest, AmqpToolsReadOurEventsAndTheirsAreApplied)
{
    Device a(server, clock);
    a.startListening();
    a.browser.folderCache().resetFolder(QString());
    const QString exchange = a.receiver.exchangeName();

    // The consumer's output goes to a file of its own, read once the process has ended. It quits
    // by itself after one message, because of "-c 1".
    const QString out = makeTempDir(QStringLiteral("amqp")) + QStringLiteral("/consumed.txt");
    PeerProcess consumer;
    consumer.start(QStringLiteral("/usr/bin/amqp-consume"),
        { QStringLiteral("--url"), broker().amqpUrl(), QStringLiteral("-e"), exchange,
            // amqp-consume 0.11 binds only with a routing key; a fanout exchange ignores it.
            QStringLiteral("-r"), QStringLiteral("any"), QStringLiteral("-c"), QStringLiteral("1"),
            QStringLiteral("-A"), QStringLiteral("cat") },
        out);
    // Waits for two bindings, A's queue and the consumer's. A fanout exchange copies a message
    // only to the queues bound at that moment, so publishing earlier would leave the consumer
    // waiting for good.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return column(broker().list(QStringLiteral("list_bindings"), { QStringLiteral("source_name") }))
                       .count(exchange)
                >= 2;
        },
        kWaitMs))
        << consumer.logTail().toStdString();

    // No times are set on this entry, so the expected body has no created_at or updated_at, and
    // its creationTime is the fake clock's start.
    const FileEntryPtr upload = entryOf(QStringLiteral("notes/a.txt"));
    upload->file_size = 5;
    upload->etag = QStringLiteral("\"e1\"");
    a.publisher.publishEntryChangeForReplication(*upload);
    // The event loop runs meanwhile: the publish goes out from its continuations.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !consumer.isRunning(); }, kWaitMs))
        << consumer.logTail().toStdString();
    // The log holds the consumer's stderr first, the body last.
    EXPECT_EQ(readFile(out).trimmed().split('\n').last().toStdString(),
        (QStringLiteral(R"({"id":"notes/a.txt","credentialsId":"%1","installationId":"%2","etag":"\"e1\"",)"
                        R"("file_size":5,"type":"file","creationTime":"2027-01-01T00:00:00.000Z"})")
                .arg(profileIdWithoutEncryptionKey(a.profile), a.installation))
            .toStdString());

    // A malformed message is dropped and the next one is handled as usual.
    const auto publish = [&](const QString &body) {
        const ProcessResult sent = runProcess(QStringLiteral("/usr/bin/amqp-publish"),
            { QStringLiteral("--url"), broker().amqpUrl(), QStringLiteral("-e"), exchange,
                QStringLiteral("-b"), body });
        ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    };
    publish(QStringLiteral("{not an event"));
    publish(
        QStringLiteral(R"({"id":"from-peer.txt","credentialsId":"%1","installationId":"%2","file_size":3,)"
                       R"("created_at":null,"type":"file","creationTime":"2027-01-01T00:00:00Z"})")
            .arg(profileIdWithoutEncryptionKey(a.profile), newInstallationId()));
    ASSERT_TRUE(a.waitApplied(1));
    // Three messages in all: A's own upload, the malformed text and the peer's event. Only the
    // last is applied, but the other two are counted as handled.
    EXPECT_TRUE(a.waitHandled(3));
    EXPECT_TRUE(logs.has(QStringLiteral("Dropped a replication message: the message is not JSON")));
    const FileEntryPtr peerEntry = a.browser.folderCache().find(QString(), QStringLiteral("from-peer.txt"));
    ASSERT_TRUE(peerEntry);
    EXPECT_EQ(peerEntry->file_size, 3);
    EXPECT_FALSE(peerEntry->created_at.has_value());
}

TEST_F(ReplicationTest, ReceivedEventsAreCheckedBeforeTheyChangeAnything)
{
    Device a(server, clock);
    a.startListening();
    // The neighbours are chosen to catch a loose match: "a.txt.bak" begins with the key to be
    // removed and "dir/a.txt" ends with it, and both have to survive.
    const FileEntryList kept { entryOf(QStringLiteral("a.txt")), entryOf(QStringLiteral("a.txt.bak")),
        entryOf(QStringLiteral("dir"), true), entryOf(QStringLiteral("dir/a.txt")) };
    a.storeRows(kept);
    a.browser.folderCache().resetFolder(QString());
    for (const FileEntryPtr &entry : kept)
        a.browser.folderCache().add(entry);

    const QString mine = profileIdWithoutEncryptionKey(a.profile);
    const QString other = newInstallationId();
    // The removal flag is filled in together with its trailing comma, so the JSON stays valid
    // whether the flag is there or not.
    const auto event = [&](const QString &id, const QString &credentials, const QString &installation,
                           bool removal) {
        return QStringLiteral(
            R"({"id":"%1","credentialsId":"%2","installationId":"%3",%4"creationTime":"2027-01-01T00:00:00Z"})")
            .arg(id, credentials, installation, removal ? QStringLiteral("\"isRemove\":true,") : QString())
            .toUtf8();
    };
    StorageProfile otherBucket = bucketProfile();
    otherBucket.bucketName = QStringLiteral("another-bucket");
    // In order: an event of another bucket, one from this very installation, a key that climbs out
    // of the bucket, a key with a leading slash, JSON that is no object, an empty body, and a size
    // given as a string.
    const QList<QByteArray> refused {
        event(QStringLiteral("a.txt"), profileIdWithoutEncryptionKey(otherBucket), other, true),
        event(QStringLiteral("a.txt"), mine, a.installation, true),
        event(QStringLiteral("../a.txt"), mine, other, true),
        event(QStringLiteral("/a.txt"), mine, other, false),
        QByteArrayLiteral("[]"),
        QByteArray(),
        event(QStringLiteral("a.txt"), mine, other, false)
            .replace("\"creationTime\"", "\"file_size\":\"1\",\"creationTime\""),
    };
    // A separate client sends the raw bodies, since the publisher would only produce well-formed
    // events under the device's own installation id.
    ReplicationBrokerClient raw(brokerSettings());
    for (const QByteArray &body : refused)
        raw.publish(a.receiver.exchangeName(), body);
    // Only the last one, a removal of one key, changes anything, and only that key's row.
    QFuture<void> last
        = raw.publish(a.receiver.exchangeName(), event(QStringLiteral("a.txt"), mine, other, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return last.isFinished(); }, kWaitMs));
    // Seven refused messages and the final removal make eight. Waiting for all of them matters, as
    // applied is meaningful only once no message is still on its way.
    ASSERT_TRUE(a.waitHandled(refused.size() + 1));
    EXPECT_EQ(a.applied, 1);
    EXPECT_EQ(a.tableIds(),
        (QStringList { QStringLiteral("a.txt.bak"), QStringLiteral("dir"), QStringLiteral("dir/a.txt") }));
    EXPECT_FALSE(a.browser.folderCache().find(QString(), QStringLiteral("a.txt")));
    EXPECT_TRUE(a.browser.folderCache().find(QString(), QStringLiteral("a.txt.bak")));
    EXPECT_TRUE(
        logs.has(QStringLiteral("Dropped a replication event whose key cannot belong to the profile")));
}

TEST_F(ReplicationTest, ReconnectsWithBackOffAfterTheBrokerClosesTheConnection)
{
    Device a(server, clock);
    a.startListening();
    a.browser.folderCache().resetFolder(QString());
    // Heartbeats are on, so a silent drop is noticed long before the lease ends.
    const QList<QStringList> connections = broker().list(
        QStringLiteral("list_connections"), { QStringLiteral("timeout"), QStringLiteral("vhost") });
    ASSERT_FALSE(connections.isEmpty());
    for (const QStringList &row : connections)
        EXPECT_EQ(row.value(0), QStringLiteral("30"));

    ASSERT_GE(broker().closeAllConnections(), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.receiver.state() == ReplicationReceiver::State::reconnecting; }, kWaitMs));
    // Nothing happens before the back-off delay has passed on the clock.
    clock.advance(std::chrono::milliseconds(1000));
    QTest::qWait(200);
    EXPECT_EQ(a.receiver.state(), ReplicationReceiver::State::reconnecting);
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.receiver.state() == ReplicationReceiver::State::listening; }, kWaitMs));

    // B never listens; it only publishes. Its event reaching A proves that A's queue is bound and
    // consumed again, which the state alone would not show.
    Device b(server, clock);
    b.publisher.publishEntryChangeForReplication(*entryOf(QStringLiteral("after-reconnect.txt")));
    ASSERT_TRUE(a.waitApplied(1));
    EXPECT_TRUE(a.browser.folderCache().find(QString(), QStringLiteral("after-reconnect.txt")));
    EXPECT_TRUE(logs.has(QStringLiteral("Replication connection lost, reconnecting")));
}

TEST_F(ReplicationTest, AThousandEventsGoOutOnOneChannel)
{
    // The broker is shared, and the counts at the end are for the whole broker, so connections
    // left by earlier tests have to be gone first.
    broker().closeAllConnections();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return broker().list(QStringLiteral("list_connections"), { QStringLiteral("pid") }).isEmpty();
        },
        kWaitMs));
    Device a(server, clock);
    // Only the last future is kept; the counts below are read after it finishes, when the
    // connection is still open.
    QFuture<void> last;
    for (int i = 0; i < 1000; ++i)
        last = a.publisher.publishEntryChangeForReplication(*entryOf(QStringLiteral("bulk/%1.txt").arg(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return last.isFinished(); }, 120000));
    const QList<QStringList> channels = broker().list(
        QStringLiteral("list_channels"), { QStringLiteral("connection"), QStringLiteral("number") });
    // The device does not listen, so no channel of a receiver is counted: the single channel and
    // connection are those that carried the thousand events.
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(broker().list(QStringLiteral("list_connections"), { QStringLiteral("pid") }).size(), 1);
}

TEST_F(ReplicationTest, ThreeLeasesLeaveNoOrphanedQueuesOrExchanges)
{
    Device a(server, clock);
    QStringList queues;
    QStringList exchanges;
    for (int lease = 0; lease < 3; ++lease) {
        if (lease == 0) {
            a.startListening();
        } else {
            // The new lease has to be on the server before the clock moves, because advancing it
            // fires the timer that fetches. In the second round the clock goes to start + 3600001,
            // one millisecond past the first lease, and the new one runs to start + 7200000.
            server.name = QStringLiteral("%1-%2").arg(server.name).arg(lease);
            server.expireAt = QDateTime::fromMSecsSinceEpoch(kStartMs + (lease + 1) * 3600000LL, Qt::UTC);
            // The timer of the lease's end renews it.
            clock.advanceTo(kStartMs + lease * 3600000LL + 1);
            const QString expected = replicationExchangeName(server.name);
            // The state alone is not enough: right after the clock moves it can still be listening
            // on the old exchange, so the exchange name is compared too.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return a.receiver.state() == ReplicationReceiver::State::listening
                        && a.receiver.exchangeName() == expected;
                },
                kWaitMs));
        }
        queues.append(a.receiver.queueName());
        exchanges.append(a.receiver.exchangeName());
    }
    EXPECT_EQ(server.calls, 3);
    EXPECT_EQ(a.storedHosted->replicationName, server.name);
    // The exchange name goes into the queue name, so three leases give three queues although the
    // installation stays the same.
    EXPECT_EQ(QSet<QString>(queues.begin(), queues.end()).size(), 3);
    const QStringList brokerQueues
        = column(broker().list(QStringLiteral("list_queues"), { QStringLiteral("name") }));
    const QStringList brokerExchanges
        = column(broker().list(QStringLiteral("list_exchanges"), { QStringLiteral("name") }));
    // The queue and exchange of a past lease have to be gone from the broker itself, not just
    // forgotten by the receiver; otherwise each renewal would leave one more of both.
    EXPECT_FALSE(brokerQueues.contains(queues[0]));
    EXPECT_FALSE(brokerQueues.contains(queues[1]));
    EXPECT_TRUE(brokerQueues.contains(queues[2]));
    EXPECT_FALSE(brokerExchanges.contains(exchanges[0]));
    EXPECT_FALSE(brokerExchanges.contains(exchanges[1]));
    EXPECT_TRUE(brokerExchanges.contains(exchanges[2]));

    // Stopping (sign-out, the option switched off) takes the current lease's queue too.
    QFuture<void> stopped = a.receiver.cancelNotifyReceiver();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.isFinished(); }, kWaitMs));
    EXPECT_FALSE(
        column(broker().list(QStringLiteral("list_queues"), { QStringLiteral("name") })).contains(queues[2]));
    EXPECT_EQ(a.receiver.state(), ReplicationReceiver::State::stopped);
    // No renewal or reconnect timer may outlive the stop, or the receiver would start up again
    // when the clock reaches it.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ReplicationTest, AnExpiredStoredLeaseIsRenewedBeforeTheSetUp)
{
    Device a(server, clock);
    a.storedHosted->replicationName = QStringLiteral("stale");
    // The expiry is stored in microseconds, hence the factor 1000; it lies one millisecond before
    // the clock's start, so the lease is just past.
    a.storedHosted->replicationExpiry = IsoDateTime::fromMicrosecondsSinceEpoch((kStartMs - 1) * 1000, true);
    a.startListening();
    EXPECT_EQ(server.calls, 1);
    EXPECT_EQ(a.receiver.exchangeName(), replicationExchangeName(server.name));
    EXPECT_EQ(a.storedHosted->replicationName, server.name);
    // A lease still running is not fetched again.
    Device b(server, clock);
    // B takes over the lease A has just renewed, as if both read the same stored profile, and the
    // call count stays at 1.
    b.storedHosted = a.storedHosted;
    b.startListening();
    EXPECT_EQ(server.calls, 1);
}

TEST_F(ReplicationTest, EncryptedProfilesKeepNamesAndTheExchangeOutOfTheLog)
{
    StorageProfile encrypted = bucketProfile();
    encrypted.encryptionKey = QString::fromLatin1(QByteArrayLiteral("correct horse").toBase64());
    encrypted.filepathEncryptionEnabled = true;
    Device a(server, clock, encrypted);
    Device b(server, clock, encrypted);
    a.startListening();
    b.startListening();
    b.browser.folderCache().resetFolder(QString());
    // Only the encrypted key is handed to the publisher; the upload below has no name or path, so
    // B has to decode both from the key.
    const QString key = QtConcurrent::run([encrypted] {
        return EntryNameDecoder(encrypted).encrypt(QStringLiteral("secretplans/budget.txt"));
    }).result();
    // Guards the log checks below: if the key still held the plain name, they would no longer test
    // what encryption hides.
    ASSERT_FALSE(key.contains(QStringLiteral("budget")));
    auto upload = makeFileEntry();
    upload->id = key;
    upload->type = QStringLiteral("file");
    a.publisher.publishEntryChangeForReplication(*upload);
    ASSERT_TRUE(b.waitApplied(1));
    // The slash survives encryption, so the first segment is the id of the encrypted folder, and B
    // shows it under its decoded path.
    const FileEntryPtr folder = b.browser.folderCache().find(QString(), key.section(u'/', 0, 0));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->filePath, QStringLiteral("secretplans"));

    const QString everything = logs.textAtOrAbove(0);
    // Shows that the capture did record the receipt of the event; without it the checks for
    // missing text would also pass on an empty log.
    EXPECT_TRUE(everything.contains(QStringLiteral("Receive message ")));
    EXPECT_FALSE(everything.contains(QStringLiteral("budget")));
    EXPECT_FALSE(everything.contains(QStringLiteral("secretplans")));
    // Even the encrypted form of the file name stays out of the log, at whatever level.
    EXPECT_FALSE(everything.contains(key.section(u'/', 1)));
    // The exchange name may appear in records below Info, where the set-up message puts it, but
    // not at Info or above.
    EXPECT_FALSE(logs.textAtOrAbove(LogLevel::Info).contains(a.receiver.exchangeName()));
}

TEST_F(ReplicationTest, SignedOutNothingIsSentAndListingsStillChange)
{
    Device a(server, clock);
    a.storedHosted.reset();
    // Called directly, as startListening would wait for a listening state that never comes without
    // a hosted account.
    a.receiver.setupNotifyReceiver();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return logs.has(
                QStringLiteral("setupNotifyReceiver - In order to enable listing replication, it is required "
                               "to login to Halvane account."));
        },
        kWaitMs));
    EXPECT_EQ(a.receiver.state(), ReplicationReceiver::State::stopped);

    const FileEntryPtr gone = entryOf(QStringLiteral("gone.txt"));
    a.storeRows({ gone, entryOf(QStringLiteral("stays.txt")) });
    a.browser.folderCache().resetFolder(QString());
    a.browser.folderCache().add(gone);
    // Removals are published twice over, once here and once through the browser's signal. Without
    // an account neither may try to connect, yet the returned future still has to finish and the
    // local listing still has to change.
    QFuture<void> sent = a.publisher.publishRemovals({ gone });
    a.browser.removeEntriesFromListing({ gone });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.isFinished(); }, kWaitMs));
    EXPECT_FALSE(a.browser.folderCache().find(QString(), QStringLiteral("gone.txt")));
    EXPECT_EQ(a.tableIds(), QStringList { QStringLiteral("stays.txt") });
    EXPECT_FALSE(logs.has(QStringLiteral("Trying to connect to")));
}

TEST_F(ReplicationTest, TheAppsBundleFollowsTheSwitchOverTheStoredHostedProfile)
{
    setSecureBackend(std::make_shared<InMemorySecureBackend>());
    ProfileState state;
    ProfileController profiles(state);
    // Selecting the profile has to be finished before the browser is used, since its callback
    // dereferences the current profile.
    QFuture<void> saved = profiles.saveAndSelectProfile(hostedProfile());
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.isFinished(); }, kWaitMs));
    StorageOperations operations;
    BrowserController browser(BrowserServices {
        &operations, nullptr, nullptr, {}, [] { return true; }, [&] { return *state.current(); } });
    // Declared last, so it is destroyed before the browser, controller and state it holds
    // addresses of.
    ListingReplication replication({ &profiles, &browser,
        [this](const StorageProfile &) {
            ++server.calls;
            return QtFuture::makeReadyFuture(ReplicationInfo { server.name, server.expireAt });
        },
        newInstallationId(), brokerSettings(), &clock });

    replication.setReplication(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return replication.receiver().state() == ReplicationReceiver::State::listening; }, kWaitMs));
    const QString queue = replication.receiver().queueName();
    EXPECT_TRUE(
        column(broker().list(QStringLiteral("list_queues"), { QStringLiteral("name") })).contains(queue));
    // The lease is written to the stored profile list and to the selected profile, here through
    // the real controller rather than a device's own copy.
    EXPECT_EQ(ProfileStore().findStoredManagedProfile()->replicationName, server.name);
    EXPECT_EQ(state.current()->replicationName, server.name);

    // The future finishes only after the queue is gone from the broker, so the list can be read
    // straight away without another wait.
    QFuture<void> stopped = replication.setReplication(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.isFinished(); }, kWaitMs));
    EXPECT_EQ(replication.receiver().state(), ReplicationReceiver::State::stopped);
    EXPECT_FALSE(
        column(broker().list(QStringLiteral("list_queues"), { QStringLiteral("name") })).contains(queue));
}

} // namespace
