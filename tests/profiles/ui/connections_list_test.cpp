// The rows of the connections page: their order, texts, badges and menus.
#include "core/settings/in_memory_secure_backend.h"
#include "profiles/profile_controller.h"
#include "profiles/ui/list/connection_list_model.h"
#include "profiles/ui/list/connection_list_tile.h"
#include "profiles/ui/list/connections_page.h"
#include "profiles/ui/list/connections_page_state.h"
#include "rclone/daemon/rclone_worker.h"
#include "recording_host.h"

#include <QJsonObject>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Builds a plain S3 profile with key id "AKID". The host is set apart from the endpoint because
// the row's subtitle is built from host and port: with SSL on, 443 gives "s3.example.com" and 9000
// gives "s3.example.com:9000".
StorageProfile s3Profile(const QString &bucket, qint64 port = 443)
{
    StorageProfile p(
        bucket, QStringLiteral("AKID"), QStringLiteral("secret"), QStringLiteral("https://s3.example.com"));
    p.useSSL = true;
    p.port = port;
    p.host = QStringLiteral("s3.example.com");
    return p;
}

// The user id turns an S3 profile into a hosted row. Two of these share bucket, keys and endpoint
// and differ in id and email alone, so a test has to tell them apart by `managedUserId`.
StorageProfile hosted(const QString &id)
{
    StorageProfile p = s3Profile(QStringLiteral("bucket"));
    p.managedUserId = id;
    p.managedUserEmail = id + QStringLiteral("@example.com");
    return p;
}

// One value of a configuration dump, keyed there by the remote's name; the type is enough for the
// row list.
QJsonObject remote(const char *type)
{
    return QJsonObject { { QStringLiteral("type"), QString::fromLatin1(type) } };
}

QStringList titles(const QList<StorageProfile> &rows)
{
    QStringList out;
    for (const StorageProfile &row : rows)
        out << connectionRowTitle(row);
    return out;
}

} // namespace

// Stored profiles and the daemon's dump are merged into one list with three groups. Five stored
// profiles and four dump entries give seven rows: "beta-remote" is in both and counts once, and
// the app-managed remote is left out.
TEST(ConnectionRows, HostedThenRcloneByNameThenS3ByBucket)
{
    StorageProfile storedRclone
        = newRcloneRemoteProfile(QStringLiteral("beta-remote"), QStringLiteral("drive"));
    const QList<StorageProfile> stored { s3Profile(QStringLiteral("beta")), hosted(QStringLiteral("u1")),
        s3Profile(QStringLiteral("Alpha")), hosted(QStringLiteral("u2")), storedRclone };
    QJsonObject managed = remote("s3");
    // With this marker the entry stands for a remote the app made for itself, so "halvane_auto_x"
    // must not turn up among the titles.
    managed.insert(QStringLiteral("x_managed_by"), QStringLiteral("Halvane"));
    const QJsonObject dump { { QStringLiteral("zeta"), remote("sftp") },
        { QStringLiteral("alpha-remote"), remote("crypt") },
        { QStringLiteral("beta-remote"), remote("drive") }, { QStringLiteral("halvane_auto_x"), managed } };
    const QList<StorageProfile> rows = connectionRows(stored, dump);
    EXPECT_EQ(titles(rows),
        QStringList({ "Halvane account", "Halvane account", "alpha-remote", "beta-remote", "zeta", "Alpha",
            "beta" }));
    // Both hosted rows have the same title, so the title list cannot show their order. The ids do:
    // stored as u1, u2, they come out as u2, u1.
    EXPECT_EQ(rows[0].managedUserId, QStringLiteral("u2"));
    EXPECT_EQ(rows[1].managedUserId, QStringLiteral("u1"));
    // The stored rclone profile is shown once, as the remote of the configuration.
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(),
            [](const StorageProfile &p) { return p.rcloneRemoteName == QStringLiteral("beta-remote"); }),
        1);
}

TEST(ConnectionRows, TitlesSubtitlesAndBadges)
{
    StorageProfile named = s3Profile(QStringLiteral("photos"));
    named.profileName = QStringLiteral("My photos");
    // A port other than the SSL default has to appear in the subtitle.
    StorageProfile encrypted = s3Profile(QStringLiteral("vault"), 9000);
    // A non-empty key is what earns an S3 row its badge; an rclone row earns it by the type
    // "crypt".
    encrypted.encryptionKey = QStringLiteral("cGFzcw==");
    struct Case
    {
        StorageProfile profile;
        QString title, subtitle;
        bool encryptionBadge;
    };
    // A custom name replaces the bucket in the title and leaves the subtitle alone. An rclone
    // remote without a known type still gets a subtitle, the fallback text.
    const Case cases[] = {
        { s3Profile(QStringLiteral("b")), "b", "AKID\ns3.example.com", false },
        { encrypted, "vault", "AKID\ns3.example.com:9000", true },
        { named, "My photos", "AKID\ns3.example.com", false },
        { newRcloneRemoteProfile("work", std::nullopt), "work", "Unknown back-end type", false },
        { newRcloneRemoteProfile("secret", QStringLiteral("crypt")), "secret", "crypt", true },
        { hosted("u"), "Halvane account", "u@example.com", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(connectionRowTitle(c.profile), c.title);
        EXPECT_EQ(connectionRowSubtitle(c.profile), c.subtitle);
        EXPECT_EQ(hasEncryptionBadge(c.profile), c.encryptionBadge);
    }
}

// Checks the menu functions on a bare profile first, then reads the same tool tip back through the
// list model, which adds the text of the remove button.
TEST(ConnectionRows, EachKindHasItsMenu)
{
    struct Case
    {
        StorageProfile profile;
        QString toolTip;
        QStringList labels;
        QString remove;
    };
    const Case cases[] = {
        { hosted("u"), "Sessions, buckets, API keys", { "Sessions", "Buckets", "API keys" }, "Log out" },
        { s3Profile("b"), "Set custom name, setup new bucket",
            { "Set custom name", "Reuse connection details" }, "Remove credentials" },
        { newRcloneRemoteProfile("r", QStringLiteral("drive")), "Rename config, export .ini",
            { "Rename config", "Show .ini config" }, "Remove credentials" },
    };
    // Profiles are stored through the process-wide secure backend, so one held in memory is put in
    // place before a controller is made.
    setSecureBackend(std::make_shared<InMemorySecureBackend>());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toolTip.toStdString());
        QStringList labels;
        for (const ConnectionMenuEntry &entry : connectionMenuEntries(c.profile))
            labels << entry.label;
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(connectionMenuToolTip(connectionRowKind(c.profile)), c.toolTip);
        // Rclone rows come from the configuration, never from stored profiles.
        if (c.profile.rcloneRemoteName)
            continue;

        // A fresh state per case keeps the row count at one. It is declared before the controller
        // that works on it and so outlives it.
        ProfileState state;
        ProfileController controller(state);
        state.setProfiles({ c.profile });
        RecordingHost recorded;
        ConnectionsPageState page(recorded.host(&controller));
        ConnectionListModel model(page);
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.index(0).data(ConnectionListModel::MenuToolTipRole).toString(), c.toolTip);
        EXPECT_EQ(model.index(0).data(ConnectionListModel::RemoveToolTipRole).toString(), c.remove);
    }
    // A hosted profile that names an rclone remote gets no menu.
    StorageProfile odd = hosted("u");
    odd.rcloneRemoteName = QStringLiteral("r");
    EXPECT_TRUE(connectionMenuEntries(odd).isEmpty());
}

// The two profiles differ in their bucket alone, so the mark on the second row shows that the
// bucket takes part in the comparison with the current profile.
TEST(ConnectionRows, TheCurrentRowIsMarked)
{
    setSecureBackend(std::make_shared<InMemorySecureBackend>());
    ProfileState state;
    ProfileController controller(state);
    state.setProfilesAndCurrent({ s3Profile("a"), s3Profile("b") }, s3Profile("b"));
    RecordingHost recorded;
    ConnectionsPageState page(recorded.host(&controller));
    ConnectionListModel model(page);
    EXPECT_FALSE(model.index(0).data(ConnectionListModel::IsCurrentRole).toBool());
    EXPECT_TRUE(model.index(1).data(ConnectionListModel::IsCurrentRole).toBool());
}

// Row "a" is clicked while "b" is current, so a click that also counted as a tap on the row would
// start a switch and leave an overlay or a route behind.
TEST(ConnectionRows, TheRemoveButtonIsNoTapOnTheRow)
{
    setSecureBackend(std::make_shared<InMemorySecureBackend>());
    ProfileState state;
    ProfileController controller(state);
    state.setProfilesAndCurrent({ s3Profile("a"), s3Profile("b") }, s3Profile("b"));
    RecordingHost recorded;
    recorded.confirmAnswer = false;
    ConnectionsPage page(recorded.host(&controller));
    page.resize(800, 600);
    page.show();
    auto *list = page.findChild<QListView *>();
    ASSERT_NE(list, nullptr);
    // The row's rectangle is read from the view's layout, so the window has to be on screen before
    // the click position is worked out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // `visualRect` answers in viewport coordinates. The button's rectangle is derived from it,
    // which is why the click goes to the viewport and not to the list itself.
    const QPoint at
        = ConnectionListTile::removeButtonRect(list->visualRect(list->model()->index(0, 0))).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(recorded.confirmTitles, QStringList { QStringLiteral("Remove credentials?") });
    // Declined: nothing else happens, above all no switch to the row.
    EXPECT_TRUE(recorded.overlays.isEmpty()) << recorded.overlays.join(u',').toStdString();
    EXPECT_TRUE(recorded.routes.isEmpty());
    // The page's reading of the rclone remotes ends while the page and the application are there.
    rcloneWorkerPool()->waitForDone(60000);
    // Results the workers posted are delivered now, while their receivers still exist, and not
    // during a later test.
    QCoreApplication::sendPostedEvents();
}
