// The versions screen's state and page over Swift's S3 layer with versioning on.
#include "shell/entryactions/ui/versions_page.h"
#include "shell/entryactions/versions_state.h"
#include "shell/ui/window/page_app_bar.h"

#include "browser/browser_test_util.h"
#include "browser/operations/storage_operations.h"
#include "s3/requests/s3_client.h"
#include "support/swift_peer.h"

#include <QLabel>
#include <QListView>
#include <QMenu>

#include <gtest/gtest.h>

using namespace halvane;
using test::waitFor;

namespace {

// Each key goes out through versionsRouteFor() and must come back unchanged from
// versionsKeyFromRouteId(). The samples mix slashes, spaces, letters outside ASCII, a question
// mark and other signs that could clash with a route.
TEST(VersionsTexts, RouteIdsDecodeBackToTheKey)
{
    for (const QString &key :
        { QStringLiteral("a/b c/d.txt"), QStringLiteral("fotos/año/ß?.jpg"), QStringLiteral("x>>~~.bin") }) {
        const QString route = versionsRouteFor(key);
        // The prefix is ten characters long, which is why mid(10) below yields the bare id; this
        // check has to pass before that cut means anything.
        ASSERT_TRUE(route.startsWith(QStringLiteral("/versions/")));
        // A slash left in the id would read as one more path segment of the route.
        EXPECT_FALSE(route.mid(10).contains(QLatin1Char('/'))) << route.toStdString();
        EXPECT_EQ(versionsKeyFromRouteId(route.mid(10)), key);
    }
    // Text that is no valid id gives no value, so a caller can tell it from a real key.
    EXPECT_FALSE(versionsKeyFromRouteId(QStringLiteral("@@@")).has_value());
}

TEST(VersionsTexts, RowSubtitlesAndErrorPrefixes)
{
    ObjectVersionInfo version;
    version.size = 1234;
    version.etag = QStringLiteral("\"abc\"");
    version.versionId = QStringLiteral("\"v1\"");
    // The quotes around the etag and the version id are dropped for display.
    EXPECT_EQ(versionTileSubtitle(version), QStringLiteral("Size: 1234B \u00B7 eTag: abc\nVersion ID: v1"));
    version.etag.reset();
    // With no etag the middle part goes, but the space after "B" stays in front of the line break.
    EXPECT_EQ(versionTileSubtitle(version), QStringLiteral("Size: 1234B \nVersion ID: v1"));
    // Size and version id are still set here, so the marker flag wins over both.
    version.isDeleteMarker = true;
    EXPECT_EQ(versionTileSubtitle(version), QStringLiteral("Entry deleted"));

    // Order matters: with MinioError in front both prefixes come off, while with Exception in
    // front only that one does and the inner MinioError stays.
    EXPECT_EQ(cleanVersionsErrorText(QStringLiteral("MinioError: Exception: boom")), QStringLiteral("boom"));
    EXPECT_EQ(cleanVersionsErrorText(QStringLiteral("Exception: MinioError: boom")),
        QStringLiteral("MinioError: boom"));
}

class VersionsSwiftTest : public test::VersionedSwiftBucketTest
{
protected:
    VersionsSwiftTest()
        : VersionedSwiftBucketTest(QStringLiteral("versions"))
    { }
};

TEST_F(VersionsSwiftTest, ListsVersionsAndMarkerNewestFirst)
{
    const QString key = QStringLiteral("docs/report.txt");
    client().putObject(bucket, key, "one");
    client().putObject(bucket, key, "second");
    client().deleteObject(bucket, key);
    // This key begins with the whole of the tested key, so a listing by prefix would match it too.
    // The count of 3 below shows that it is left out.
    client().putObject(bucket, QStringLiteral("docs/report.txt.bak"), "other");

    VersionsPage page(key, profile);
    waitFor(page.state()->load());
    ASSERT_FALSE(page.state()->lastError()) << page.state()->lastError()->shownText().toStdString();
    EXPECT_EQ(page.appBar()->titleLabel()->text(), QStringLiteral("Versions: report.txt"));
    const QAbstractItemModel *rows = page.list()->model();
    ASSERT_EQ(rows->rowCount(), 3);
    const auto subtitle = [&](int row) { return rows->index(row, 0).data(Qt::UserRole + 1).toString(); };
    EXPECT_EQ(subtitle(0), QStringLiteral("Entry deleted"));
    // The contents differ in length so that the size gives the order: "second" is 6 bytes and the
    // older "one" is 3. Etag and version id come from the server and are not compared.
    EXPECT_TRUE(subtitle(1).startsWith(QStringLiteral("Size: 6B \u00B7 eTag: ")))
        << subtitle(1).toStdString();
    EXPECT_TRUE(subtitle(2).startsWith(QStringLiteral("Size: 3B \u00B7 eTag: ")))
        << subtitle(2).toStdString();
    EXPECT_TRUE(subtitle(2).contains(QStringLiteral("\nVersion ID: ")));

    // The marker offers Delete only; an older version opens, downloads and restores too.
    const auto labels = [&](int row) {
        QStringList texts;
        // The caller owns the returned menu, so the texts are copied out before it is deleted with
        // this scope.
        std::unique_ptr<QMenu> menu(page.versionActionsMenu(row));
        for (QAction *action : menu->actions())
            texts.append(action->text());
        return texts;
    };
    EXPECT_EQ(labels(0), QStringList { QStringLiteral("Delete") });
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(labels(2),
        (QStringList { QStringLiteral("Open externally"), QStringLiteral("Download"),
            QStringLiteral("Delete"), QStringLiteral("Restore") }));
}

TEST_F(VersionsSwiftTest, FailedLoadKeepsTheCleanedMessage)
{
    // The third argument replaces the listing call, so the error text is under the test's control
    // and no request is needed.
    VersionsState state(QStringLiteral("k"), profile,
        [](const StorageProfile &, const QString &) -> QList<ObjectVersionInfo> {
            throw std::runtime_error("MinioError: Exception: listing refused");
        });
    // The load still finishes when the listing throws; the exception ends up in lastError()
    // instead of reaching the caller.
    waitFor(state.load());
    ASSERT_TRUE(state.lastError());
    EXPECT_EQ(state.lastError()->shownText(), QStringLiteral("listing refused"));
    // The failure path has to clear the loading flag as well, or the screen would seem busy for
    // good.
    EXPECT_FALSE(state.isLoading());
}

} // namespace
