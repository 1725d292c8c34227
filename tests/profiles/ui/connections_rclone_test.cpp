// The connection screens against the real rclone daemon, checked with the rclone command line.
#include "core/settings/in_memory_secure_backend.h"
#include "profiles/exchange/connection_import.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_store.h"
#include "profiles/rclone_backends/rclone_backend_catalog.h"
#include "profiles/rclone_backends/rclone_backend_option_table.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/list/connections_page.h"
#include "profiles/ui/list/connections_page_state.h"
#include "profiles/ui/rclone/provider_chooser_dialog.h"
#include "profiles/ui/rclone/provider_list_model.h"
#include "profiles/ui/rclone/rclone_backend_form_dialog.h"
#include "profiles/ui/rclone/rclone_config_import_dialog.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_listing.h"
#include "rclone/remotes/managed_remote_names.h"
#include "rclone/remotes/managed_remotes.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "recording_host.h"
#include "support/rclone_cli.h"
#include "support/test_env.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Runs the screens against one daemon shared by the tests, so `SetUp` has to undo what an earlier
// test left: stored profiles, remotes and exported files. The host is a recorder: toasts, routes,
// overlays and questions land in `recorded`, and its answers are set there. Results are checked
// from outside, by running rclone on the daemon's own configuration file.
class ConnectionsWithRclone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new backend has no stored profiles, so those of an earlier test are gone with the old
        // one.
        setSecureBackend(std::make_shared<InMemorySecureBackend>());
        // Every test starts from an empty configuration.
        RcloneBridge &bridge = getRcloneBridge();
        // This is a copy taken before the loop, so deleting remotes in the daemon does not disturb
        // the iteration.
        const QJsonObject config = rcloneRemotesConfig(bridge);
        for (auto it = config.begin(); it != config.end(); ++it)
            rcloneConfigDelete(bridge, it.key());
        // `exportedFile` expects a single match per prefix, which holds as long as no export of an
        // earlier test is lying around.
        QDir(downloads()).removeRecursively();
    }

    static QString downloads() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }

    // Points the command line at the file the daemon writes, so both see the same remotes.
    RcloneCli cli() const { return RcloneCli(RcloneDaemon::instance().settings().configPath); }
    // rclone prints one remote per line with a colon at the end, so tests compare against "mine:"
    // and not "mine". Skipping empty parts drops the piece after the last line break.
    QStringList remotes() const
    {
        return QString::fromUtf8(cli().run({ QStringLiteral("listremotes") }).out)
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // Finds an export by the fixed start of its name, as the rest is not known to the test. A
    // wrong count is reported without ending the test; with no file at all the path is empty.
    QString exportedFile(const QString &prefix) const
    {
        const QStringList files = QDir(downloads()).entryList({ prefix + QStringLiteral("*") }, QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(u',').toStdString();
        return files.isEmpty() ? QString() : QDir(downloads()).filePath(files.first());
    }

    // Profiles made here differ in their bucket alone, so the bucket is what separates their
    // identities and the remotes made for them.
    StorageProfile s3Profile(const QString &bucket)
    {
        StorageProfile p(bucket, QStringLiteral("AKID"), QStringLiteral("secret"),
            QStringLiteral("https://s3.example.com"));
        p.useSSL = true;
        p.port = 443;
        p.host = QStringLiteral("s3.example.com");
        return p;
    }

    RecordingHost recorded;
    // Has to stand before the controller, whose initializer takes it; members are built in the
    // order they are declared.
    ProfileState state;
    ProfileController controller { state };
};

} // namespace

// Pastes a section into the import dialog and asks rclone itself whether the remote exists. An
// alias to a local folder needs neither network nor credentials.
TEST_F(ConnectionsWithRclone, PastedIniBecomesARemoteThatRcloneLists)
{
    const QString folder = makeTempDir(QStringLiteral("pasted"));
    RcloneConfigImportDialog dialog(recorded.host(&controller));
    dialog.textField()->setPlainText(
        QStringLiteral("[pasted-alias]\ntype = alias\nremote = %1\n").arg(folder));
    awaitFuture(dialog.addPastedRcloneConfig());
    EXPECT_EQ(dialog.errorText(), QString());
    EXPECT_TRUE(recorded.toasts.contains(QStringLiteral("Config added")));
    // `last()` needs a non-empty list, so the test stops here if no route was recorded.
    ASSERT_FALSE(recorded.routes.isEmpty());
    EXPECT_EQ(recorded.routes.last().first, QStringLiteral("go /profiles"));
    EXPECT_TRUE(remotes().contains(QStringLiteral("pasted-alias:")));

    // A broken paste keeps the dialog open with the text and says why.
    RcloneConfigImportDialog broken(recorded.host(&controller));
    // The key stands before the first section header, so it belongs to no remote.
    broken.textField()->setPlainText(QStringLiteral("type = alias\n[x]\n"));
    awaitFuture(broken.addPastedRcloneConfig());
    EXPECT_FALSE(broken.errorText().isEmpty());
    EXPECT_EQ(broken.textField()->toPlainText(), QStringLiteral("type = alias\n[x]\n"));
}

// Connecting from the form creates a remote with a generated name, makes it the current profile
// and leaves for the start route. A real listing through that remote then shows that it works.
TEST_F(ConnectionsWithRclone, ALocalBackEndFormConnectsAndLists)
{
    const QString folder = makeTempDir(QStringLiteral("local-form"));
    writeFile(folder + QStringLiteral("/hello.txt"), "hi");
    // The empty list means a form without fields; a local remote needs no options.
    RcloneBackendFormDialog dialog(QStringLiteral("local"), {}, recorded.host(&controller));
    const std::optional<QString> name = awaitFuture(dialog.connectRcloneBackendFromForm());
    ASSERT_TRUE(name.has_value()) << dialog.failureText().toStdString();
    EXPECT_TRUE(name->startsWith(QStringLiteral("local_")));
    EXPECT_TRUE(
        recorded.toasts.contains(QStringLiteral("Back-end ") + *name + QStringLiteral(" configured")));
    // The route may be recorded after the form's future has finished, so it is waited for and not
    // checked at once.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorded.routeNames().contains(QStringLiteral("go /")); }, 10000));
    ASSERT_TRUE(state.current().has_value());
    EXPECT_EQ(state.current()->rcloneRemoteName, *name);
    EXPECT_EQ(state.current()->rcloneRemoteType, QStringLiteral("local"));
    EXPECT_TRUE(remotes().contains(*name + QStringLiteral(":")));

    // A local remote's root is the daemon's working folder; the test's folder is reached by path.
    const QString fs = *state.current()->rcloneRemoteName + QStringLiteral(":") + folder;
    // The listing is a daemon call and runs on the rclone worker. The path is captured by value,
    // so the task has its own copy.
    const RcloneDirectoryListing listing = awaitFuture(runInRcloneWorker([fs] {
        return rcloneListingFromReply(
            rcloneOperationsList(getRcloneBridge(), fs, QString(), false, std::nullopt, std::nullopt, false)
                .reply,
            true);
    }));
    // The folder is new and holds the one file written above; any other count means that a
    // different folder was listed.
    ASSERT_EQ(listing.entries.size(), 1);
    EXPECT_EQ(listing.entries.first().name, QStringLiteral("hello.txt"));
}

// Exports both kinds and reads the files back independently: the ini by rclone with `--config`,
// the S3 file by the app's own import.
TEST_F(ConnectionsWithRclone, ExportFilesReadBackByRcloneAndOurImport)
{
    const QString folder = makeTempDir(QStringLiteral("exported"));
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("mine"), QStringLiteral("alias"),
        { { QStringLiteral("remote"), folder } });
    const StorageProfile a = s3Profile(QStringLiteral("alpha"));
    StorageProfile b = s3Profile(QStringLiteral("beta"));
    // Set on one profile only, to see that a field beyond bucket, keys and endpoint survives the
    // export.
    b.region = QStringLiteral("eu-west-1");
    awaitFuture(controller.addProfilesToStore({ a, b }));
    // Puts an app-made remote beside "mine", so the rclone export has something to leave out.
    awaitFuture(runOnWorker([a] { ensureRcloneRemoteForProfile(getRcloneBridge(), a); }));

    ConnectionsPage page(recorded.host(&controller));
    // Loaded after the remotes were made, so the page works from a dump that holds them.
    awaitFuture(page.state().reloadConnectionsConfigDump());
    awaitFuture(page.state().exportRcloneConfiguration(&page));
    awaitFuture(page.state().exportS3Configuration(&page));
    EXPECT_EQ(
        recorded.confirmTitles, QStringList({ "Export Rclone configuration", "Export S3 configuration" }));
    EXPECT_EQ(recorded.toasts.count(QStringLiteral("Profiles exported")), 2);

    const QString ini = exportedFile(QStringLiteral("halvane_rclone_"));
    // `--config` makes rclone read the exported file alone, so the daemon's own configuration
    // cannot fill in for a remote missing from it.
    const ProcessResult listed = runProcess(
        QStringLiteral("rclone"), { QStringLiteral("--config"), ini, QStringLiteral("listremotes") });
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // Only the user's own remote: the app-made ones are recreated when needed.
    EXPECT_EQ(QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts),
        QStringList { QStringLiteral("mine:") });
    const ProcessResult shown = runProcess(QStringLiteral("rclone"),
        { QStringLiteral("--config"), ini, QStringLiteral("config"), QStringLiteral("show"),
            QStringLiteral("mine") });
    EXPECT_TRUE(QString::fromUtf8(shown.out).contains(QStringLiteral("remote = ") + folder));

    // This parses the file and returns profiles without storing them. They come back in the order
    // they were added, alpha then beta.
    const QList<StorageProfile> imported
        = importS3ProfilesFile(readFile(exportedFile(QStringLiteral("halvane_s3_"))));
    ASSERT_EQ(imported.size(), 2);
    EXPECT_EQ(profileId(imported[0]), profileId(a));
    EXPECT_EQ(profileId(imported[1]), profileId(b));
    EXPECT_EQ(imported[1].region, QStringLiteral("eu-west-1"));
}

// Two rclone remotes and two S3 connections, one of each kind to go and one to stay. After a
// refusal and two removals, the store, the current profile and the rclone configuration are each
// checked for what remains.
TEST_F(ConnectionsWithRclone, RemovalAsksFirstAndRemovesExactlyThatConnection)
{
    makeTempDir(QStringLiteral("unused"));
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("keep"), QStringLiteral("local"), {});
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("drop"), QStringLiteral("local"), {});
    const StorageProfile gone = s3Profile(QStringLiteral("gone"));
    const StorageProfile stays = s3Profile(QStringLiteral("stays"));
    awaitFuture(controller.addProfilesToStore({ gone, stays }));
    // The profile that stays is the current one, so removing the other must leave the current
    // connection as it is.
    awaitFuture(controller.switchProfile(stays));
    // Both S3 profiles get their app-made remotes, so the end of the test can tell removing one
    // profile's remotes from removing them all.
    awaitFuture(runOnWorker([gone, stays] {
        ensureRcloneRemoteForProfile(getRcloneBridge(), gone);
        ensureRcloneRemoteForProfile(getRcloneBridge(), stays);
    }));

    ConnectionsPage page(recorded.host(&controller));
    awaitFuture(page.state().reloadConnectionsConfigDump());
    // Looks the row up by title on each call, because an index taken before a removal may point at
    // another connection after it. A missing title gives -1, which is how the test sees that a row
    // has gone.
    const auto rowOf = [&](const QString &title) {
        for (int i = 0; i < page.state().rows().size(); ++i) {
            if (connectionRowTitle(page.state().rows()[i]) == title)
                return i;
        }
        return -1;
    };
    // "keep", "drop", "gone" and "stays"; the remotes made for the two S3 profiles are not rows of
    // their own.
    ASSERT_EQ(page.state().rows().size(), 4);

    // Declined: nothing goes.
    recorded.confirmAnswer = false;
    // The future is not awaited: the question has been asked by the time the call returns, and the
    // refusal leaves nothing to wait for.
    page.confirmRemoveConnection(rowOf(QStringLiteral("gone")));
    EXPECT_EQ(recorded.confirmTitles, QStringList { QStringLiteral("Remove credentials?") });
    EXPECT_EQ(ProfileStore().listStoredProfiles().size(), 2);

    recorded.confirmAnswer = true;
    awaitFuture(page.confirmRemoveConnection(rowOf(QStringLiteral("gone"))));
    EXPECT_LT(rowOf(QStringLiteral("gone")), 0);
    awaitFuture(page.confirmRemoveConnection(rowOf(QStringLiteral("drop"))));
    EXPECT_LT(rowOf(QStringLiteral("drop")), 0);

    // Read through a new `ProfileStore`, so the check is on what was stored and not on the rows
    // the page shows.
    const QList<StorageProfile> stored = ProfileStore().listStoredProfiles();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().bucketName, QStringLiteral("stays"));
    ASSERT_TRUE(state.current().has_value());
    EXPECT_EQ(state.current()->bucketName, QStringLiteral("stays"));
    const QStringList left = remotes();
    EXPECT_TRUE(left.contains(QStringLiteral("keep:")));
    EXPECT_FALSE(left.contains(QStringLiteral("drop:")));
    // An S3 connection takes its app-made storage remote with it. The names are derived from the
    // profile, so they can still be worked out after its removal.
    EXPECT_FALSE(left.contains(managedRemoteNames(gone).storage + QStringLiteral(":")));
    EXPECT_TRUE(left.contains(managedRemoteNames(stays).storage + QStringLiteral(":")));
    EXPECT_TRUE(left.contains(managedRemoteNames(stays).plainView + QStringLiteral(":")));
}

// Renames a remote, tries a name rclone rejects, then reads the ini text of a remote with a
// password. The remotes are compared as whole lists, so a leftover "work:" would fail as well as a
// missing "office:".
TEST_F(ConnectionsWithRclone, RenameAndIniPreviewOfAnRcloneRow)
{
    const QString folder = makeTempDir(QStringLiteral("renamed"));
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("work"), QStringLiteral("alias"),
        { { QStringLiteral("remote"), folder } });
    // Its name begins with "work", so the rename has to match whole names: "work" becomes "office"
    // and "work2" stays.
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("work2"), QStringLiteral("alias"),
        { { QStringLiteral("remote"), folder } });
    // Tells rclone to obscure the password before it stores it; the preview is later checked for
    // the plain text.
    RcloneConfigOptions obscure;
    obscure.obscure = true;
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("ftp-box"), QStringLiteral("ftp"),
        { { QStringLiteral("host"), QStringLiteral("127.0.0.1") },
            { QStringLiteral("pass"), QStringLiteral("plain-pass") } },
        obscure);

    // The rename also rewrites the stored list, which must exist.
    awaitFuture(controller.addProfilesToStore({ s3Profile(QStringLiteral("other")) }));
    ConnectionsPageState page(recorded.host(&controller));
    awaitFuture(page.reloadConnectionsConfigDump());
    const StorageProfile work = newRcloneRemoteProfile(QStringLiteral("work"), QStringLiteral("alias"));
    // No value means the rename went through; otherwise the value is the text to show.
    EXPECT_EQ(awaitFuture(page.renameRcloneRemote(work, QStringLiteral("office"))), std::nullopt);
    EXPECT_EQ(remotes(), QStringList({ "ftp-box:", "office:", "work2:" }));
    ASSERT_FALSE(recorded.toasts.isEmpty());
    EXPECT_TRUE(recorded.toasts.last().startsWith(QStringLiteral("warning: Config renamed.")));

    // A name rclone refuses is shown and changes nothing.
    const std::optional<QString> refused = awaitFuture(page.renameRcloneRemote(
        newRcloneRemoteProfile(QStringLiteral("office"), QStringLiteral("alias")), QStringLiteral("-bad")));
    EXPECT_TRUE(refused.has_value());
    EXPECT_EQ(remotes(), QStringList({ "ftp-box:", "office:", "work2:" }));

    const QString ini = awaitFuture(
        page.rcloneIniForRemote(newRcloneRemoteProfile(QStringLiteral("ftp-box"), QStringLiteral("ftp"))));
    // The preview ends its lines with CR LF. The pattern below relies on this to take the whole
    // "pass" line and to stop before the line break.
    EXPECT_TRUE(ini.startsWith(QStringLiteral("[ftp-box]\r\n")));
    EXPECT_FALSE(ini.contains(QStringLiteral("plain-pass")));
    // The obscured text as rclone stores it, which rclone reveals as the password.
    const QRegularExpressionMatch pass
        = QRegularExpression(QStringLiteral("\\r\\npass = ([^\\r]+)\\r\\n")).match(ini);
    // Without a match the captured text would be empty and `reveal` would be run on nothing.
    ASSERT_TRUE(pass.hasMatch()) << ini.toStdString();
    // Obscuring the same password twice gives different texts, so there is no fixed value to
    // compare with. Revealing it is the way to check it; trimming drops the line break rclone
    // prints.
    const ProcessResult revealed
        = runProcess(QStringLiteral("rclone"), { QStringLiteral("reveal"), pass.captured(1) });
    EXPECT_EQ(QString::fromUtf8(revealed.out).trimmed(), QStringLiteral("plain-pass"));
}

// Lets the connection fail after a password was typed, then looks for that password in the places
// where the user reads messages: the dialog's failure text and the toasts.
TEST_F(ConnectionsWithRclone, AFailedBackEndFormKeepsItsValuesAndNeverShowsThePassword)
{
    RcloneBackendField pass;
    pass.parameter = QStringLiteral("pass");
    pass.label = QStringLiteral("Password");
    // Marks the field as a password, which rclone is to store in obscured form.
    pass.obscured = true;
    // rclone refuses the unknown type, after it got the password.
    RcloneBackendFormDialog dialog(QStringLiteral("no-such-backend"), { pass }, recorded.host(&controller));
    // An unusual text, so that finding it in a message cannot be a coincidence.
    dialog.field(QStringLiteral("pass"))->setText(QStringLiteral("typed-secret-7731"));
    const std::optional<QString> name = awaitFuture(dialog.connectRcloneBackendFromForm());
    EXPECT_FALSE(name.has_value());
    EXPECT_FALSE(dialog.failureText().isEmpty());
    EXPECT_FALSE(dialog.failureText().contains(QStringLiteral("typed-secret-7731")));
    for (const QString &toast : recorded.toasts)
        EXPECT_FALSE(toast.contains(QStringLiteral("typed-secret-7731"))) << toast.toStdString();
    // The typed value stays in its field, so the user can correct the rest and try again.
    EXPECT_EQ(dialog.field(QStringLiteral("pass"))->text(), QStringLiteral("typed-secret-7731"));
    EXPECT_FALSE(state.current().has_value());
    // The failed attempt leaves no half-made remote in the configuration.
    EXPECT_TRUE(remotes().isEmpty());
}

TEST_F(ConnectionsWithRclone, AHostedRowIsRemovedByTheAccountsOwnSignOut)
{
    StorageProfile hosted = s3Profile(QStringLiteral("hosted-bucket"));
    hosted.managedUserId = QStringLiteral("7");
    const StorageProfile kept = s3Profile(QStringLiteral("kept"));
    awaitFuture(controller.addProfilesToStore({ hosted, kept }));
    QList<StorageProfile> signedOut;
    ConnectionScreenHost host = recorded.host(&controller);
    // Set before the page is given the host. The returned future is the deletion's own, so
    // awaiting the removal also waits for the store.
    host.removeHostedProfile = [&](const StorageProfile &profile) {
        signedOut << profile;
        return controller.deleteStoredProfile(profile);
    };
    ConnectionsPageState page(host);
    awaitFuture(page.removeConnection(hosted));
    ASSERT_EQ(signedOut.size(), 1);
    EXPECT_EQ(profileId(signedOut.first()), profileId(hosted));
    // One overlay shown and one hidden: the sign-out does not leave the page covered.
    EXPECT_EQ(recorded.overlays, QStringList { QStringLiteral("Logging out...") });
    EXPECT_EQ(recorded.hiddenOverlays, 1);
    const QList<StorageProfile> stored = ProfileStore().listStoredProfiles();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().bucketName, QStringLiteral("kept"));
}

// First the bulk actions with nothing to work on, then the S3 delete and the rclone delete one
// after the other, with a check after the first that the other kind is untouched.
TEST_F(ConnectionsWithRclone, BulkDeletesTakeTheirKindAndTheAppMadeRemotes)
{
    ConnectionsPageState empty(recorded.host(&controller));
    awaitFuture(empty.reloadConnectionsConfigDump());
    awaitFuture(empty.deleteAllS3Connections());
    awaitFuture(empty.cleanUpManagedRemotes());
    // With nothing to delete, each action says so with one toast. The whole list is compared, so
    // an additional success message would fail.
    EXPECT_EQ(recorded.toasts, QStringList({ "No accounts to delete", "No entries to cleanup" }));

    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("mine"), QStringLiteral("local"), {});
    const StorageProfile a = s3Profile(QStringLiteral("alpha"));
    const StorageProfile b = s3Profile(QStringLiteral("beta"));
    awaitFuture(controller.addProfilesToStore({ a, b }));
    awaitFuture(controller.switchProfile(b));
    awaitFuture(runOnWorker([a] { ensureRcloneRemoteForProfile(getRcloneBridge(), a); }));
    ConnectionsPageState page(recorded.host(&controller));
    awaitFuture(page.reloadConnectionsConfigDump());
    // "mine", "alpha" and "beta"; the app-made remote of "alpha" is in the configuration but is
    // not a row.
    ASSERT_EQ(page.rows().size(), 3);

    // The S3 rows go, the current one among them; the user's own remote stays.
    awaitFuture(page.deleteAllS3Connections());
    EXPECT_TRUE(ProfileStore().listStoredProfiles().isEmpty());
    EXPECT_FALSE(state.current().has_value());
    EXPECT_EQ(recorded.routeNames().last(), QStringLiteral("go /profiles"));
    // The remote made for "alpha" has gone along with its profile; otherwise it would be listed
    // here too.
    EXPECT_EQ(remotes(), QStringList { QStringLiteral("mine:") });
    // An overlay that was shown and not hidden would keep the page covered.
    EXPECT_EQ(recorded.overlays.size(), recorded.hiddenOverlays);

    // Reads the configuration again after the first bulk delete, so the second one works from what
    // is there now.
    awaitFuture(page.reloadConnectionsConfigDump());
    awaitFuture(page.deleteAllRcloneConnections());
    EXPECT_TRUE(remotes().isEmpty());
}

// A failed bulk delete or export says so once, and says nothing of success.
TEST_F(ConnectionsWithRclone, FailedBulkDeletesAndExportsShowTheirFailureOnce)
{
    // Kept in a variable because the test switches its failures on and off; it takes the place of
    // the one from `SetUp`.
    auto backend = std::make_shared<InMemorySecureBackend>();
    setSecureBackend(backend);
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("mine"), QStringLiteral("local"), {});
    awaitFuture(controller.addProfilesToStore({ s3Profile(QStringLiteral("alpha")) }));
    ConnectionsPageState page(recorded.host(&controller));
    awaitFuture(page.reloadConnectionsConfigDump());
    // One row of each kind, so that both deletes have work to do and do not end early with a
    // "nothing to delete" message.
    ASSERT_EQ(page.rows().size(), 2);
    // The recorder keeps the kind of a toast as a prefix of its text, so errors are picked out by
    // "error: ".
    const auto errorToasts = [&] {
        QStringList errors;
        for (const QString &toast : recorded.toasts)
            if (toast.startsWith(QStringLiteral("error: ")))
                errors << toast;
        return errors;
    };

    struct Case
    {
        // More than a label: a name that starts with "delete" also makes the backend fail for that
        // case.
        const char *name;
        // Held as a function so the action starts inside the loop, after the failure has been
        // switched on.
        std::function<QFuture<void>()> run;
        QString errorPrefix;
    };
    // The stored list cannot be written, and the Downloads folder is a file.
    const Case cases[] = {
        { "delete all S3", [&] { return page.deleteAllS3Connections(); }, QStringLiteral("error: ") },
        { "delete all rclone", [&] { return page.deleteAllRcloneConnections(); }, QStringLiteral("error: ") },
        { "export S3", [&] { return page.exportS3Configuration(nullptr); },
            QStringLiteral("error: Exporting has failed: ") },
        { "export rclone", [&] { return page.exportRcloneConfiguration(nullptr); },
            QStringLiteral("error: Exporting has failed: ") },
    };
    // A file at the path of the Downloads folder means that no export can be written beneath it.
    // The path is free because `SetUp` removed the folder.
    writeFile(downloads(), "not a folder");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the four cases, so it is emptied before each; an error left
        // from the one before would make the count two.
        recorded.toasts.clear();
        recorded.routes.clear();
        recorded.overlays.clear();
        recorded.hiddenOverlays = 0;
        // "delete all S3" makes the backend fail, while "export S3" leaves it working, so that an
        // export fails on the Downloads path and not on reading the profiles.
        backend->setFailing(QByteArray(c.name).startsWith("delete"));
        // The failure has to end as a toast; an exception coming out of the future would mean the
        // page passed it on to its caller.
        EXPECT_NO_THROW(awaitFuture(c.run()));
        backend->setFailing(false);
        const QStringList errors = errorToasts();
        // Exactly one: none would hide the failure, two would report it twice.
        ASSERT_EQ(errors.size(), 1) << recorded.toasts.join(u'|').toStdString();
        EXPECT_TRUE(errors.first().startsWith(c.errorPrefix)) << errors.first().toStdString();
        EXPECT_FALSE(recorded.toasts.contains(QStringLiteral("Profiles exported")));
        // Going to "/profiles" is how a finished S3 delete ends, so it must not happen after a
        // failed one.
        EXPECT_FALSE(recorded.routeNames().contains(QStringLiteral("go /profiles")));
        EXPECT_EQ(recorded.overlays.size(), recorded.hiddenOverlays);
    }
    // `SetUp` clears a Downloads folder, not a file at that path, so the file is taken away here
    // for the tests that export.
    QFile::remove(downloads());
}

// Compares the back-end types the daemon reports with those of the rclone command line, then
// checks that the chooser offers no back-end outside them.
TEST_F(ConnectionsWithRclone, TheChooserOffersTheBackEndsThisRcloneHas)
{
    const QSet<QString> ours
        = awaitFuture(runInRcloneWorker([] { return rcloneBackendTypes(getRcloneBridge()); }));
    // rclone's own list, read by its command line.
    const ProcessResult listed
        = runProcess(QStringLiteral("rclone"), { QStringLiteral("config"), QStringLiteral("providers") });
    ASSERT_EQ(listed.exitCode, 0);
    QSet<QString> theirs;
    // A back-end can be known by its prefix or by its name, so both go into the set. The name is
    // put in the form of a type: "google cloud storage" becomes "googlecloudstorage".
    for (const QJsonValue &provider : QJsonDocument::fromJson(listed.out).array()) {
        theirs << provider.toObject().value("Prefix").toString();
        theirs << provider.toObject().value("Name").toString().toLower().remove(u' ');
    }
    const QStringList catalog = RcloneBackendCatalog::cloudStorageBackendTypes()
        + RcloneBackendCatalog::webLoginBackendTypes() + RcloneBackendCatalog::protocolBackendTypes();
    // Both sides have to agree on each type of the catalog, whether present or not, so an rclone
    // without one of them still passes. Types outside the catalog are not compared.
    for (const QString &type : catalog)
        EXPECT_EQ(ours.contains(type), theirs.contains(type)) << type.toStdString();
    // Two empty sets would also agree in the loop above; these two types show that the daemon's
    // list was really read.
    EXPECT_TRUE(ours.contains(QStringLiteral("drive")));
    EXPECT_TRUE(ours.contains(QStringLiteral("googlecloudstorage")));

    ConnectionScreenHost host = recorded.host(&controller);
    ProviderChooserDialog chooser(host);
    // The chooser starts with its rows before the daemon's answer is in; a count below the full
    // list shows that rows have been taken out.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return chooser.model()->rowCount() < int(ProviderListModel::providerRows().size())
                || ours.contains(QStringLiteral("protondrive"));
        },
        20000));
    for (int i = 0; i < chooser.model()->rowCount(); ++i) {
        // Rows of other kinds are skipped, as the check is about back-end types.
        if (chooser.model()->row(i).kind == ProviderListModel::RowKind::Backend)
            EXPECT_TRUE(ours.contains(chooser.model()->row(i).type))
                << chooser.model()->row(i).type.toStdString();
    }
}

// Exports one connection of each kind, deletes both and brings them back through the page's import
// actions, with the recorder answering the file picker.
TEST_F(ConnectionsWithRclone, HeaderImportsReadBackWhatTheExportsWrote)
{
    const QString folder = makeTempDir(QStringLiteral("imported"));
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("mine"), QStringLiteral("alias"),
        { { QStringLiteral("remote"), folder } });
    const StorageProfile a = s3Profile(QStringLiteral("alpha"));
    awaitFuture(controller.addProfilesToStore({ a }));
    ConnectionsPage page(recorded.host(&controller));
    awaitFuture(page.state().reloadConnectionsConfigDump());
    awaitFuture(page.state().exportS3Configuration(&page));
    awaitFuture(page.state().exportRcloneConfiguration(&page));
    // The paths are looked up before anything is deleted, and each lookup also checks that its
    // export left exactly one file.
    const QString json = exportedFile(QStringLiteral("halvane_s3_"));
    const QString ini = exportedFile(QStringLiteral("halvane_rclone_"));

    // Both gone, then picked back from the exported files.
    awaitFuture(controller.deleteStoredProfile(a));
    rcloneConfigDelete(getRcloneBridge(), QStringLiteral("mine"));
    // This is the answer to the next file question, so it has to be set before the import starts.
    recorded.pickedFile = json;
    awaitFuture(page.state().importS3Configuration(&page));
    recorded.pickedFile = ini;
    awaitFuture(page.state().importRcloneConfiguration(&page));
    const QList<StorageProfile> stored = ProfileStore().listStoredProfiles();
    ASSERT_EQ(stored.size(), 1);
    // The identity is compared, so a profile that came back with another bucket or key would not
    // pass for the deleted one.
    EXPECT_EQ(profileId(stored.first()), profileId(a));
    EXPECT_TRUE(remotes().contains(QStringLiteral("mine:")));
    EXPECT_TRUE(recorded.toasts.contains(QStringLiteral("Profiles imported successfully")));
    EXPECT_TRUE(recorded.toasts.contains(QStringLiteral("Config imported")));
    ASSERT_EQ(page.state().rows().size(), 2);

    // A file that is not an export says so and changes nothing.
    const QString broken = folder + QStringLiteral("/broken.json");
    // Valid JSON, but an object where the import expects a list, so it is the content that is
    // refused and not the syntax.
    writeFile(broken, "{\"not\": \"a list\"}");
    // Clears the success messages of the two imports, so that the last toast can only come from
    // the broken file.
    recorded.toasts.clear();
    recorded.pickedFile = broken;
    awaitFuture(page.state().importS3Configuration(&page));
    ASSERT_FALSE(recorded.toasts.isEmpty());
    EXPECT_TRUE(recorded.toasts.last().startsWith(QStringLiteral("error: ")))
        << recorded.toasts.join(u'|').toStdString();
    // The profile from the good import is still the one stored: the refused file neither added to
    // the list nor emptied it.
    EXPECT_EQ(ProfileStore().listStoredProfiles().size(), 1);
}
