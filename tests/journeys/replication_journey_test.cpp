// Listing replication: two devices of one hosted account, each the whole application in its own
// process and home, both signed in and showing the same S3 bucket. A file uploaded on one shows up
// in the other's open folder within seconds, and its deletion takes it away there, without a reload.
//
// The second device is this program again (the test below that only runs with the shared folder
// set): two application roots cannot share one process, whose current profile, router, settings
// and account services are process-wide.
#include "journey_app.h"
#include "journey_steps.h"

#include "profiles/ui/list/connection_list_tile.h"

#include "support/auth_standin_peer.h"
#include "support/aws_cli.h"
#include "support/rabbitmq_peer.h"
#include "support/s3_peer.h"
#include "support/shared_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

constexpr char kSharedDirEnvironment[] = "HALVANE_JOURNEY_REPLICATION_DIR";
const QString kPassword = QStringLiteral("journey-password-1");
const QString kFileName = QStringLiteral("from the other device.txt");

// The bucket the parent made, as the second device is told it.
class GivenS3 : public S3Peer
{
public:
    GivenS3()
    {
        m_access.endpoint = qEnvironmentVariable("HALVANE_JOURNEY_S3_ENDPOINT");
        m_access.accessKey = qEnvironmentVariable("HALVANE_JOURNEY_S3_ACCESS_KEY");
        m_access.secretKey = qEnvironmentVariable("HALVANE_JOURNEY_S3_SECRET_KEY");
        m_access.region = qEnvironmentVariable("HALVANE_JOURNEY_S3_REGION");
    }
    QString name() const override { return QStringLiteral("given"); }
    bool verifiesSignatures() const override { return true; }
};

QString &sharedDir();

QString sharedFile(const QString &name)
{
    return sharedDir() + u'/' + name;
}

// Set in the first device's process (which never takes the second's variable).
QString &sharedDir()
{
    static QString dir = qEnvironmentVariable(kSharedDirEnvironment);
    return dir;
}

void mark(const QString &name)
{
    writeFile(sharedFile(name), "1");
}

bool waitForMark(const QString &name, int timeoutMs = 120000)
{
    return JourneyApp::waitFor([&] { return QFile::exists(sharedFile(name)); }, timeoutMs);
}

// What the screen says, for a step that did not come.
QString shownTexts()
{
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QLabel *label : top->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        }
    }
    return texts.join(QStringLiteral(" | "));
}

// The first screen's sign-in, then a new S3 connection from "Manage accounts": the hosted account
// is stored, the bucket is the current connection and its root is open.
bool signInAndConnect(JourneyApp &app, const S3Peer &s3, const QString &bucket, const QString &email)
{
    if (!app.waitFor([&] { return app.location() == QLatin1String("/login"); })) {
        ADD_FAILURE() << "the first screen is " << app.location().toStdString();
        return false;
    }
    if (!app.type(QStringLiteral("Email"), email) || !app.type(QStringLiteral("Password"), kPassword)
        || !app.click(QStringLiteral("Sign in"))) {
        ADD_FAILURE() << "the sign-in form could not be filled";
        return false;
    }
    if (!app.waitFor([&] { return app.location() == QLatin1String("/"); })) {
        ADD_FAILURE() << "the sign-in did not reach the hosted listing: " << app.location().toStdString()
                      << " showing " << shownTexts().toStdString();
        return false;
    }
    if (!app.click(QStringLiteral("Manage accounts")) || !app.click(QStringLiteral("Add new connection"))
        || !app.clickRow(QStringLiteral("Providers"), QStringLiteral("S3 compatible"))) {
        ADD_FAILURE() << "no way to a new S3 connection from " << app.location().toStdString();
        return false;
    }
    return connectS3Form(app, s3, bucket);
}

QStringList bucketKeys(const S3Peer &s3, const QString &bucket)
{
    const ProcessResult listed = runAws(s3,
        { QStringLiteral("s3api"), QStringLiteral("list-objects-v2"), QStringLiteral("--bucket"), bucket,
            QStringLiteral("--output"), QStringLiteral("json") });
    QStringList keys;
    for (const QJsonValue &object :
        QJsonDocument::fromJson(listed.out).object().value(QStringLiteral("Contents")).toArray())
        keys << object.toObject().value(QStringLiteral("Key")).toString();
    return keys;
}

// The remove button of a row of the connections list.
bool clickRemoveOf(JourneyApp &app, const QString &row)
{
    auto *view = app.find<QAbstractItemView>(QStringLiteral("Connections"));
    if (!view || !view->model())
        return false;
    for (int i = 0; i < view->model()->rowCount(); ++i) {
        const QModelIndex index = view->model()->index(i, 0);
        if (index.data(Qt::DisplayRole).toString() != row)
            continue;
        const QPoint at = ConnectionListTile::removeButtonRect(view->visualRect(index)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }
    return false;
}

int halvaneQueues(const RabbitMqPeer &broker)
{
    int queues = 0;
    for (const QStringList &row : broker.list(QStringLiteral("list_queues"), { QStringLiteral("name") }))
        queues += row.value(0).startsWith(QLatin1String("halvane_")) ? 1 : 0;
    return queues;
}

} // namespace

TEST(Journeys, AnUploadOnOneDeviceShowsInTheOthersOpenFolderAndItsDeleteRemovesIt)
{
    if (qEnvironmentVariableIsSet(kSharedDirEnvironment))
        GTEST_SKIP() << "the second device's run";
    RabbitMqPeer &broker = sharedPeer<RabbitMqPeer>();
    AuthStandInPeer &auth = AuthStandInPeer::shared();
    SwiftS3Peer &s3 = sharedPeer<SwiftS3Peer>();
    const QString bucket = s3.createUniqueBucket(QStringLiteral("replication"));
    const QString email
        = QStringLiteral("devices-%1@example.com").arg(QRandomGenerator::global()->generate());

    // One confirmed account, made as the web page would.
    const QJsonObject signUp { { QStringLiteral("email"), email },
        { QStringLiteral("password"), kPassword } };
    const ProcessResult made = runProcess(QStringLiteral("curl"),
        { QStringLiteral("-sS"), QStringLiteral("-f"), QStringLiteral("-X"), QStringLiteral("POST"),
            QStringLiteral("-H"), QStringLiteral("apikey: ") + AuthStandInPeer::anonymousKey(),
            QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + AuthStandInPeer::anonymousKey(),
            QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"), QStringLiteral("--data"),
            QString::fromUtf8(QJsonDocument(signUp).toJson(QJsonDocument::Compact)),
            auth.origin() + QStringLiteral("/auth/v1/signup") });
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    (void)auth.followLink(auth.lastLink(email, QStringLiteral("signup")));

    // Both devices reach the same services.
    qputenv("HALVANE_AUTH_SERVICE_ORIGIN", auth.origin().toUtf8());
    qputenv("HALVANE_ANONYMOUS_API_KEY", AuthStandInPeer::anonymousKey().toUtf8());
    qputenv("HALVANE_HOSTED_API_ORIGIN", auth.apiOrigin().toUtf8());
    qputenv("HALVANE_HOSTED_STORAGE_ENDPOINT", s3.endpoint().toUtf8());
    qputenv("HALVANE_BROKER_HOST", "127.0.0.1");
    qputenv("HALVANE_BROKER_PORT", QByteArray::number(broker.port()));
    qputenv("HALVANE_BROKER_PASSWORD", broker.password().toUtf8());

    const QString shared = makeTempDir(QStringLiteral("devices"));
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSharedDirEnvironment), shared);
    environment.insert(QStringLiteral("HALVANE_JOURNEY_S3_ENDPOINT"), s3.endpoint());
    environment.insert(QStringLiteral("HALVANE_JOURNEY_S3_ACCESS_KEY"), s3.accessKey());
    environment.insert(QStringLiteral("HALVANE_JOURNEY_S3_SECRET_KEY"), s3.secretKey());
    environment.insert(QStringLiteral("HALVANE_JOURNEY_S3_REGION"), s3.region());
    environment.insert(QStringLiteral("HALVANE_JOURNEY_BUCKET"), bucket);
    environment.insert(QStringLiteral("HALVANE_JOURNEY_EMAIL"), email);
    other.setProcessEnvironment(environment);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=Journeys.TheOtherDeviceUploadsThenDeletes") });
    ASSERT_TRUE(other.waitForStarted());
    const auto otherOutput = [&] { return other.readAll().right(6000).toStdString(); };
    const auto fail = [&] {
        mark(QStringLiteral("done"));
        other.waitForFinished(30000);
        return otherOutput();
    };
    sharedDir() = shared;

    JourneyApp app;
    ASSERT_TRUE(signInAndConnect(app, s3, bucket, email)) << [&] {
        std::string seen;
        for (const QJsonObject &request : auth.requests())
            seen += (request.value(QStringLiteral("method")).toString() + u' '
                + request.value(QStringLiteral("path")).toString() + u'\n')
                        .toStdString();
        return seen;
    }() << fail();
    ASSERT_TRUE(app.listingNames().isEmpty());
    // Both devices consume from queues of their own on the account's exchange.
    ASSERT_TRUE(app.waitFor([&] { return halvaneQueues(broker) == 2; }, 120000)) << fail();

    mark(QStringLiteral("upload"));
    ASSERT_TRUE(waitForMark(QStringLiteral("uploaded"))) << fail();
    EXPECT_EQ(bucketKeys(s3, bucket), QStringList { kFileName });
    EXPECT_TRUE(app.waitFor([&] { return app.listingNames() == QStringList { kFileName }; }, 20000))
        << app.listingNames().join(u',').toStdString();

    mark(QStringLiteral("delete"));
    ASSERT_TRUE(waitForMark(QStringLiteral("deleted"))) << fail();
    EXPECT_EQ(bucketKeys(s3, bucket), QStringList {});
    EXPECT_TRUE(app.waitFor([&] { return app.listingNames().isEmpty(); }, 20000))
        << app.listingNames().join(u',').toStdString();

    // Logging out of the account ends this device's part: its queue goes, the other's stays.
    ASSERT_TRUE(app.click(QStringLiteral("Manage accounts")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/profiles"); }));
    app.answerButton(QStringLiteral("Log out"));
    ASSERT_TRUE(clickRemoveOf(app, QStringLiteral("Halvane account")));
    ASSERT_TRUE(app.waitFor([&] { return app.answered(); }));
    EXPECT_TRUE(app.waitFor([&] { return halvaneQueues(broker) == 1; }, 30000)) << halvaneQueues(broker);

    mark(QStringLiteral("done"));
    ASSERT_TRUE(other.waitForFinished(60000)) << otherOutput();
    EXPECT_EQ(other.exitCode(), 0) << otherOutput();
}

// The second device, started by the test above with its own home (the test main's) and the
// shared folder through which the two runs take turns.
TEST(Journeys, TheOtherDeviceUploadsThenDeletes)
{
    if (!qEnvironmentVariableIsSet(kSharedDirEnvironment))
        GTEST_SKIP() << "run by the two-device journey";
    const GivenS3 s3;
    const QString bucket = qEnvironmentVariable("HALVANE_JOURNEY_BUCKET");
    const QString file = makeTempDir(QStringLiteral("upload")) + u'/' + kFileName;
    writeFile(file, "written on the other device\n");

    JourneyApp app;
    ASSERT_TRUE(signInAndConnect(app, s3, bucket, qEnvironmentVariable("HALVANE_JOURNEY_EMAIL")));
    ASSERT_TRUE(waitForMark(QStringLiteral("upload")));
    ASSERT_TRUE(app.dropFiles(QStringLiteral("File browser"), { file }));
    ASSERT_TRUE(app.waitFor([&] { return app.listingNames() == QStringList { kFileName }; }));
    ASSERT_TRUE(app.waitFor([&] { return bucketKeys(s3, bucket) == QStringList { kFileName }; }));
    mark(QStringLiteral("uploaded"));

    ASSERT_TRUE(waitForMark(QStringLiteral("delete")));
    ASSERT_TRUE(app.openRowActions(kFileName));
    ASSERT_TRUE(app.click(QStringLiteral("Delete")));
    ASSERT_TRUE(app.waitFor([] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->inherits("halvane::EntryActionsSheet"))
                return false;
        }
        return true;
    }));
    app.answerButton(QStringLiteral("Delete"));
    ASSERT_TRUE(app.waitFor([&] { return app.answered(); }));
    ASSERT_TRUE(app.waitFor([&] { return app.listingNames().isEmpty(); }));
    ASSERT_TRUE(app.waitFor([&] { return bucketKeys(s3, bucket).isEmpty(); }));
    mark(QStringLiteral("deleted"));
    EXPECT_TRUE(waitForMark(QStringLiteral("done")));
}
