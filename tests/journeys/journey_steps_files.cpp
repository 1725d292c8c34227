/*
 * Drives the application through its widgets and checks the outcome against what awscli reads
 * straight from the S3 server. The awscli readers start a new process per call and parse its
 * output, so a result is a snapshot; the two wait functions repeat such a look until it matches or
 * the time runs out. The keyboard connection uses the dialog lookup to see which step it has
 * reached and the window description to explain a failure. Failures recorded here are non-fatal in
 * gtest: the calling test runs on, so it has to look at a returned bool before it builds on that
 * step.
 */
#include "journey_steps_files.h"

#include "journey_keys.h"

#include "support/aws_cli.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane::test {

// The name comes back even when switching versioning on has failed; the test is then marked as
// failed but keeps running with an unversioned bucket.
QString createVersionedBucket(const S3Peer &peer, const QString &hint)
{
    const QString bucket = peer.createUniqueBucket(hint);
    const ProcessResult versioned = runAws(peer,
        { QStringLiteral("s3api"), QStringLiteral("put-bucket-versioning"), QStringLiteral("--bucket"),
            bucket, QStringLiteral("--versioning-configuration"), QStringLiteral("Status=Enabled") });
    EXPECT_EQ(versioned.exitCode, 0) << versioned.err.toStdString();
    return bucket;
}

QString makeLocalFile(const QString &name, qsizetype size)
{
    QByteArray bytes(size, '\0');
    // The fixed seed makes the content depend on the size alone. Two files of 20000 bytes are
    // identical whatever their names, and a shorter file is the beginning of a longer one, so a
    // test that has to tell contents apart needs different sizes.
    QRandomGenerator generator(31);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    const QString path = makeTempDir(QStringLiteral("local")) + u'/' + name;
    writeFile(path, bytes);
    return path;
}

// Keys go to whatever has the focus at that moment, so every screen or dialog is waited for before
// the next key is sent. The first step that does not come ends the walk with false.
bool connectS3ByKeyboard(JourneyApp &app, const S3Peer &peer, const QString &bucket)
{
    if (!app.waitFor([&] { return app.location() == QLatin1String("/login"); })) {
        ADD_FAILURE() << "the first screen is " << app.location().toStdString();
        return false;
    }
    // Without a keyring the start-up asks first; Enter takes its one answer.
    if (app.waitFor([] { return shownDialog(QStringLiteral("Secure storage not available")); }, 2000)) {
        // The notice gets 2000 ms to appear; a start-up that shows none simply goes on after that
        // time.
        pressKey(Qt::Key_Return);
        if (!app.waitFor([] { return !shownDialog(QStringLiteral("Secure storage not available")); })) {
            ADD_FAILURE() << "Enter does not answer the secure storage notice";
            return false;
        }
    }
    if (!tabTo(QStringLiteral("Connect")))
        return false;
    pressKey(Qt::Key_Space);
    if (!app.waitFor([] { return shownDialog(QStringLiteral("Choose provider")); })) {
        ADD_FAILURE() << "\"External provider? Connect\" opens no provider chooser: "
                      << describeShownWindows().toStdString();
        return false;
    }
    // The arrows only make sense once the list has the focus, so the row is not looked for when
    // Tab did not reach "Providers".
    if (!tabTo(QStringLiteral("Providers")) || !arrowToRow(QStringLiteral("S3 compatible")))
        return false;
    pressKey(Qt::Key_Return);
    if (!app.waitFor([&] { return app.location() == QLatin1String("/logins3"); })) {
        ADD_FAILURE() << "Enter on \"S3 compatible\" does not open the S3 form: "
                      << app.location().toStdString() << "; " << describeShownWindows().toStdString();
        return false;
    }
    const std::pair<QString, QString> fields[] = { { QStringLiteral("Access key ID"), peer.accessKey() },
        { QStringLiteral("Secret access key"), peer.secretKey() },
        { QStringLiteral("S3 endpoint"), peer.endpoint() }, { QStringLiteral("Bucket name"), bucket } };
    for (const auto &[field, value] : fields) {
        if (!tabTo(field))
            return false;
        // Ctrl+A selects what the field already holds, so that the typed value replaces it instead
        // of being added to it.
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(value);
    }
    if (!tabTo(QStringLiteral("I've read and accept Terms and Privacy Policy")))
        return false;
    pressKey(Qt::Key_Space);
    if (!tabTo(QStringLiteral("Connect")))
        return false;
    pressKey(Qt::Key_Space);
    // The two minutes cover everything between pressing "Connect" and the root listing's location,
    // the exchange with the server included.
    if (!app.waitFor([&] { return app.location() == QLatin1String("/"); }, 120000)) {
        ADD_FAILURE() << "the connection did not reach the root listing: " << app.location().toStdString();
        return false;
    }
    return true;
}

// A reply without "Contents" reads as an empty array, and so does output that is not JSON. An
// empty list therefore means an empty bucket only when the exit code check has passed.
QStringList awsKeys(const S3Peer &peer, const QString &bucket)
{
    const ProcessResult listed = runAws(peer,
        { QStringLiteral("s3api"), QStringLiteral("list-objects-v2"), QStringLiteral("--bucket"), bucket });
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList keys;
    const QJsonArray contents = QJsonDocument::fromJson(listed.out).object().value(u"Contents").toArray();
    for (const QJsonValue &object : contents)
        keys << object.toObject().value(u"Key").toString();
    // The order is case-sensitive, "B.txt" before "a.txt". A list compared with this one has to be
    // sorted the same way, as waitForAwsKeys does with its expected keys.
    keys.sort();
    return keys;
}

// Versions come first and delete markers after them, not in order of time. A key uploaded once and
// then deleted gives two entries: the upload with latest false, then the marker with latest true.
QList<AwsVersion> awsVersions(const S3Peer &peer, const QString &bucket, const QString &prefix)
{
    QStringList args { QStringLiteral("s3api"), QStringLiteral("list-object-versions"),
        QStringLiteral("--bucket"), bucket };
    // S3 takes a prefix as the plain beginning of a key, so "a" also matches "ab.txt"; a folder
    // needs its closing "/".
    if (!prefix.isEmpty())
        args << QStringLiteral("--prefix") << prefix;
    const ProcessResult listed = runAws(peer, args);
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonObject reply = QJsonDocument::fromJson(listed.out).object();
    QList<AwsVersion> versions;
    // Both arrays carry the fields read here under the same names, so one loop serves them and the
    // flag records which array an entry came from.
    for (const auto &[field, marker] :
        { std::pair { u"Versions", false }, std::pair { u"DeleteMarkers", true } }) {
        for (const QJsonValue &value : reply.value(field).toArray()) {
            const QJsonObject version = value.toObject();
            versions.append({ version.value(u"Key").toString(), version.value(u"VersionId").toString(),
                version.value(u"IsLatest").toBool(), marker });
        }
    }
    return versions;
}

// The path is returned even when the copy failed, and there may be no file behind it then.
QString awsDownload(const S3Peer &peer, const QString &bucket, const QString &key)
{
    const QString path = makeTempDir(QStringLiteral("awsget")) + QStringLiteral("/object");
    const ProcessResult copied = runAws(peer,
        { QStringLiteral("s3"), QStringLiteral("cp"), QStringLiteral("s3://%1/%2").arg(bucket, key), path });
    EXPECT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    return path;
}

bool sameFiles(const QString &a, const QString &b)
{
    // cmp exits with 0 for equal files, 1 for different ones and 2 for trouble such as a missing
    // file; anything but 0 counts as not the same.
    const ProcessResult compared = runProcess(QStringLiteral("/usr/bin/cmp"), { a, b });
    if (compared.exitCode != 0)
        ADD_FAILURE() << "cmp: " << compared.out.toStdString() << compared.err.toStdString();
    return compared.exitCode == 0;
}

bool waitForAwsKeys(const S3Peer &peer, const QString &bucket, const QStringList &expected, int timeoutMs)
{
    QStringList sorted = expected;
    sorted.sort();
    QStringList keys;
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // An awscli error in one pass is recorded by awsKeys and keeps the test failed even if a
        // later pass matches.
        keys = awsKeys(peer, bucket);
        if (keys == sorted)
            return true;
        // Looked at after the comparison, so the keys are read at least once, even with a timeout
        // of 0, and the message below names the list that was compared last.
        if (deadline.hasExpired())
            break;
        // The application keeps running between two looks.
        QTest::qWait(500);
    }
    ADD_FAILURE() << "awscli lists " << keys.join(u',').toStdString() << ", not "
                  << sorted.join(u',').toStdString();
    return false;
}

bool waitForListing(JourneyApp &app, const QStringList &expected, int timeoutMs)
{
    QStringList sorted = expected;
    sorted.sort();
    // Kept outside the lambda so that the failure message can name what the last look saw. Sorted
    // lists are compared, not sets: a name shown twice does not match one expected once.
    QStringList shown;
    const bool listed = app.waitFor(
        [&] {
            shown = app.listingNames();
            shown.sort();
            return shown == sorted;
        },
        timeoutMs);
    if (!listed)
        ADD_FAILURE() << "the listing shows " << shown.join(u',').toStdString() << ", not "
                      << sorted.join(u',').toStdString() << " (at " << app.location().toStdString() << ")";
    return listed;
}

// The title has to match exactly. The pointer is borrowed from Qt and lasts only as long as the
// dialog does, so it should not be kept across a wait.
QWidget *shownDialog(const QString &title)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(top) && top->isVisible() && top->windowTitle() == title)
            return top;
    }
    return nullptr;
}

QString describeShownWindows()
{
    QStringList windows;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QStringList buttons;
        // A button without text, such as one with only an icon, is listed by its accessible name.
        // A window then reads like: QDialog "Choose provider" [Back|Cancel].
        for (QAbstractButton *button : top->findChildren<QAbstractButton *>())
            if (button->isVisible())
                buttons << (button->text().isEmpty() ? button->accessibleName() : button->text());
        windows << QStringLiteral("%1 \"%2\" [%3]")
                       .arg(QString::fromLatin1(top->metaObject()->className()), top->windowTitle(),
                           buttons.join(u'|'));
    }
    return windows.join(QStringLiteral("; "));
}

// True says that the click was sent to the button, not that its effect has come; the caller waits
// for that itself.
bool clickButton(JourneyApp &app, const QString &name)
{
    auto *button = app.find<QAbstractButton>(name);
    if (!button) {
        ADD_FAILURE() << "no button \"" << name.toStdString() << "\" in "
                      << describeShownWindows().toStdString();
        return false;
    }
    app.waitFor([&] { return button->isEnabled(); });
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

} // namespace halvane::test
