#include "browser/listing_page_source.h"
#include "crypto/encodings.h"
#include "crypto/secure_random.h"
#include "profiles/profile_state.h"
#include "s3/requests/s3_client.h"
#include "sharing/share_controllers.h"
#include "sharing/sharing_fixture.h"
#include "sharing/sharing_services.h"
#include "sharing/ui/direct_share_page.h"
#include "sharing/ui/hosted_share_link_tile.h"
#include "sharing/ui/hosted_share_page.h"
#include "sharing/ui/share_links_page.h"
#include "sharing/ui/share_ui_actions.h"
#include "sharing/ui/sharing_routes.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/routing/route_table.h"
#include "support/links_standin_peer.h"
#include "support/s3rver_peer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Id, name and path all equal the key, so these entries lie at the bucket's root. The size of 4
// matches the "data" body that the fixture uploads.
FileEntryPtr fileEntry(const QString &key)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->name = key;
    entry->filePath = key;
    entry->type = QStringLiteral("file");
    entry->etag = QStringLiteral("e-") + key;
    entry->file_size = 4;
    return entry;
}

// Looks through the top-level windows because the test holds no pointer to the dialog. Hidden
// dialogs are passed over, so one that was dismissed but not yet deleted does not count; null
// means no warning is showing.
ConfirmDialog *openWarning()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<ConfirmDialog *>(widget);
        if (dialog && dialog->isVisible() && dialog->titleText() == QStringLiteral("Warning: V1 cipher"))
            return dialog;
    }
    return nullptr;
}

// Gives each test its own bucket holding two unencrypted objects, and counts the rewrap requests
// made by the services.
class ShareSheetsTest : public ::testing::Test
{
protected:
    ShareSheetsTest()
    {
        // Overwrites whatever an earlier test copied, so a link found later must come from this
        // test.
        QGuiApplication::clipboard()->setText(QStringLiteral("nothing yet"));
        const S3Client client = S3Client::fromProfile(sharingS3Profile(s3.access(), bucket));
        for (const auto &key : { "a.txt", "b.txt" })
            client.putObject(bucket, QString::fromLatin1(key), QByteArray("data"));
    }
    // The current profile outlives the fixture and would otherwise leak into the next test.
    ~ShareSheetsTest() override { ProfileState::instance().setCurrent(std::nullopt); }

    // The fixture owns the result. A second call destroys the earlier services, so no page built
    // on them may still be alive. The default origin is for tests that need no links server.
    SharingServices &makeServices(const QString &apiOrigin = QStringLiteral("http://127.0.0.1:9"))
    {
        // The callbacks read the current profile at each call, so a test may change the profile or
        // its token after the services are built.
        m_services = std::make_unique<SharingServices>(
            SharingConfig { QStringLiteral("https://web.example.test"), apiOrigin,
                QStringLiteral("http://127.0.0.1:9"), QStringLiteral("https://example.test/takedown"),
                QStringLiteral("https://example.test/support") },
            [] { return ProfileState::instance().current().value_or(StorageProfile()).supabaseAccessToken; },
            [] { return ProfileState::instance().current(); }, [this] { ++m_rewraps; });
        return *m_services;
    }
    // Lists the bucket itself, through a plain profile, to learn how many manifests were really
    // stored.
    int manifests() const
    {
        return int(S3Client::fromProfile(sharingS3Profile(s3.access(), bucket))
                       .listAllObjects(bucket, QStringLiteral(".aashare/"))
                       .size());
    }

    // The declaration order matters: the bucket's initializer uses s3, and the constructor body
    // needs both.
    S3rverPeer &s3 = S3rverPeer::shared();
    QString bucket = s3.createUniqueBucket(QStringLiteral("sheets"));
    std::unique_ptr<SharingServices> m_services;
    int m_rewraps = 0;
};

} // namespace

TEST_F(ShareSheetsTest, V1LinkReachesTheClipboardOnlyAfterTheWarningWasAccepted)
{
    // 80 bytes of material with v2 false make this a V1 profile, the kind that must warn before
    // copying.
    ProfileState::instance().setCurrent(sharingS3Profile(s3.access(), bucket, secureRandomBytes(80), false));
    auto &services = makeServices();
    services.directShare()->setEntries(
        { fileEntry(QStringLiteral("a.txt")), fileEntry(QStringLiteral("b.txt")) });
    DirectSharePage page(services);
    page.show();

    QTest::mouseClick(page.createButton(), Qt::LeftButton);
    // One press, one link: the button waits while the link is made.
    EXPECT_FALSE(page.createButton()->isEnabled());
    // This second press lands on a disabled button and must do nothing; the manifest count below
    // proves it.
    QTest::mouseClick(page.createButton(), Qt::LeftButton);
    // The warning opens only when the link is ready, so its appearance also marks the end of
    // creation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openWarning() != nullptr; }, 30000));
    EXPECT_EQ(manifests(), 1);
    const QString link = *services.directShare()->link();
    // The link already exists here, yet it must stay off the clipboard until the user confirms.
    EXPECT_NE(QGuiApplication::clipboard()->text(), link);
    EXPECT_TRUE(openWarning()->messageText().contains(QStringLiteral("every file of the bucket")));
    QTest::mouseClick(openWarning()->cancelButton(), Qt::LeftButton);
    EXPECT_NE(QGuiApplication::clipboard()->text(), link);

    // Cancelling kept the link, so it can be copied later without creating it again. The warning
    // is asked anew for each copy and opens within the click, so no wait is needed.
    QTest::mouseClick(page.copyButton(), Qt::LeftButton);
    ASSERT_NE(openWarning(), nullptr);
    QTest::mouseClick(openWarning()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    EXPECT_TRUE(page.createButton()->isEnabled());
    // With a link at hand the same button offers to make a new one.
    EXPECT_EQ(page.createButton()->text(), QStringLiteral("Recreate"));
}

TEST_F(ShareSheetsTest, PresignedOneObjectLinkOfAV1ProfileCopiesAtOnce)
{
    ProfileState::instance().setCurrent(sharingS3Profile(s3.access(), bucket, secureRandomBytes(80), false));
    auto &services = makeServices();
    services.directShare()->setEntries({ fileEntry(QStringLiteral("a.txt")) });
    DirectSharePage page(services);
    page.show();
    // The presigned choice is offered here because a single object is selected.
    ASSERT_TRUE(page.presignedSwitch()->isVisible());
    page.unsignedSwitch()->setChecked(true);
    // The two switches exclude each other: turning on presigned must clear the unsigned choice in
    // the controller.
    page.presignedSwitch()->setChecked(true);
    EXPECT_FALSE(services.directShare()->unsignedUrl());
    QTest::mouseClick(page.createButton(), Qt::LeftButton);
    // The signature parameter tells a presigned URL apart from a share link and from the text the
    // fixture put there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::clipboard()->text().contains(QStringLiteral("X-Amz-Signature")); },
        30000));
    // A presigned URL carries no key of the bucket, so no V1 warning is due and no manifest is
    // written.
    EXPECT_EQ(openWarning(), nullptr);
    EXPECT_EQ(manifests(), 0);
    // Fetching with curl shows that the URL works on its own. The object was uploaded unencrypted,
    // so its raw body is "data".
    EXPECT_EQ(curlGet(QGuiApplication::clipboard()->text()).body, QByteArray("data"));
}

TEST_F(ShareSheetsTest, ShareFlowPicksTheSheetByProfileKind)
{
    auto &services = makeServices();
    QStringList locations;
    // Records the target instead of navigating, so no pages are needed.
    const auto navigate = [&](const QString &location, std::any) { locations << location; };
    StorageProfile hosted = sharingS3Profile(s3.access(), bucket);
    // The managed user id is the only difference between the two profiles, and so decides between
    // the hosted and the direct sheet.
    hosted.managedUserId = QStringLiteral("u");
    ProfileState::instance().setCurrent(hosted);
    openShareFlow(services, { fileEntry(QStringLiteral("a.txt")) }, navigate);
    ProfileState::instance().setCurrent(sharingS3Profile(s3.access(), bucket));
    openShareFlow(services, { fileEntry(QStringLiteral("a.txt")) }, navigate);
    EXPECT_EQ(locations, (QStringList { QStringLiteral("/share"), QStringLiteral("/shareFiles") }));
}

TEST_F(ShareSheetsTest, LinksPageListsTheAccountsLinksAndShowsFailures)
{
    LinksStandInPeer links;
    StorageProfile hosted = sharingS3Profile(s3.access(), bucket);
    hosted.managedUserId = QStringLiteral("u");
    hosted.supabaseAccessToken = QStringLiteral("test-token");
    ProfileState::instance().setCurrent(hosted);
    auto &services = makeServices(links.origin());
    services.hostedShare()->setEntries({ fileEntry(QStringLiteral("a.txt")) });
    HostedSharePage sheet(services);
    QTest::mouseClick(sheet.createButton(), Qt::LeftButton);
    // The copied link doubles as the sign that the server has answered and the record exists.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QGuiApplication::clipboard()->text().startsWith(
                QStringLiteral("https://web.example.test/link/"));
        },
        30000));

    ShareLinksPage page(services);
    // Exactly one rewrap has been requested by the time the page is built.
    EXPECT_EQ(m_rewraps, 1);
    // The page starts loading by itself when constructed; its tiles are looked up only after that
    // ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.links()->loading(); }, 30000));
    const auto tiles = page.findChildren<HostedShareLinkTile *>();
    ASSERT_EQ(tiles.size(), 1);
    // The page must rebuild the very link that creation copied, key included, from what the
    // account's records hold.
    EXPECT_EQ(tiles[0]->linkText(), QGuiApplication::clipboard()->text());

    // The services pick up this token on their next request, so the same page now meets a 401.
    hosted.supabaseAccessToken = QStringLiteral("expired");
    ProfileState::instance().setCurrent(hosted);
    services.links()->loadShareLinks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services.links()->error().has_value(); }, 30000));
    EXPECT_EQ(*services.links()->error(), QStringLiteral("Request failed with 401. Please try again."));
    // The failure takes the place of the tiles in the page's body.
    auto *view = qobject_cast<EmptyStateMessage *>(page.bodyWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleText(), QStringLiteral("Something went wrong"));
}

TEST_F(ShareSheetsTest, AFailedCreationKeepsItsTextAndFreesTheButton)
{
    StorageProfile hosted = sharingS3Profile(s3.access(), bucket);
    // A managed user without an access token: hosted sharing applies, but there is no session to
    // create a link with.
    hosted.managedUserId = QStringLiteral("u");
    ProfileState::instance().setCurrent(hosted);
    auto &services = makeServices();
    services.hostedShare()->setEntries({ fileEntry(QStringLiteral("a.txt")) });
    auto future = services.hostedShare()->create(hosted);
    // Waiting this way keeps the event loop turning, so steps posted to this thread can still run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
    try {
        // The future is already finished, so this call only rethrows the exception stored in it.
        future.waitForFinished();
        FAIL() << "a link without a session";
    } catch (const std::exception &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
            QStringLiteral("Not signed in: the account has no access token"));
    }
    // Failure must clear the busy state, or the create button would stay blocked, and must leave
    // no half-made link behind.
    EXPECT_FALSE(services.hostedShare()->busy());
    EXPECT_FALSE(services.hostedShare()->link().has_value());
}

TEST_F(ShareSheetsTest, ReceivedLinkRoutesMakeTheShareProfileCurrent)
{
    auto &services = makeServices();
    RouteTable table;
    std::optional<StorageProfile> used;
    std::shared_ptr<ListingPageSource> shown;
    SharingRouteDeps deps;
    // These stand in for the application: they note which profile and listing a route hands over.
    // They capture locals by reference, so the table must not be used beyond this test.
    deps.useShareProfile = [&](const StorageProfile &profile) { used = profile; };
    deps.browserPage = [&](std::shared_ptr<ListingPageSource> source, const RouteMatch &) -> QWidget * {
        shown = source;
        return new QWidget;
    };
    registerSharingRoutes(table, services, deps);
    // 32 bytes, the length that selects the V2 cipher.
    const QString key = base64UrlEncode(secureRandomBytes(32));

    auto match = table.resolve(QStringLiteral("/s/aHR0cDovL3g=#") + key);
    ASSERT_TRUE(match);
    // The caller owns the built widget. The listing source survives the delete because shown
    // shares its ownership.
    delete table.build(*match);
    ASSERT_TRUE(used && shown);
    EXPECT_EQ(shown->kind(), ListingKind::sharedLink);
    EXPECT_EQ(shown->shareRef, QStringLiteral("aHR0cDovL3g="));
    EXPECT_EQ(used->v2CipherEnabled, true);

    match = table.resolve(QStringLiteral("/link/s1"));
    delete table.build(*match);
    EXPECT_EQ(shown->kind(), ListingKind::shareId);
    // The link has no fragment, so the profile must have no key. This also shows that the profile
    // of the previous route was replaced.
    EXPECT_FALSE(used->encryptionKey.has_value());

    match = table.resolve(QStringLiteral("/link/s1#not*base64"));
    // A key that cannot be decoded surfaces as a route error, which the router can display.
    EXPECT_THROW(table.build(*match), RouteBuildError);

    // Inside a share, the share id travels in the query and the key in the fragment, while the
    // path names the folder.
    match = table.resolve(QStringLiteral("/folder/a/b?shareId=s1#") + key);
    const auto folder = sharedFolderPageSource(*match, services, deps);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->kind(), ListingKind::shareIdFolder);
    // Folder ids end in a slash, so the path "a/b" becomes "a/b/".
    EXPECT_EQ(folder->folder->id, QStringLiteral("a/b/"));
    // An ordinary folder route yields no source, which tells the caller that it is not part of a
    // share.
    EXPECT_FALSE(sharedFolderPageSource(*table.resolve(QStringLiteral("/folder/a")), services, deps));
}

TEST_F(ShareSheetsTest, DirectSheetOffersTheSwitchesOfTheProfileAndSelection)
{
    // The name, profile kind, selection size and two switch states are inputs; the remaining
    // fields are what the page must then show.
    struct Case
    {
        const char *name;
        bool rclone;
        int count;
        bool unsignedOn;
        bool removeOn;
        bool expiry, presigned, unsignedSwitch, remove;
        const char *button;
    };
    // Compare the two single-file rows: choosing unsigned hides the expiry, since only signed
    // links run out, but keeps both link switches.
    const QList<Case> cases {
        { "two files on S3", false, 2, false, false, true, false, false, false, "Create" },
        { "one file on S3", false, 1, false, false, true, true, true, false, "Create" },
        { "one file unsigned", false, 1, true, false, false, true, true, false, "Create" },
        { "rclone remove", true, 1, false, true, true, false, false, true, "Remove" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StorageProfile profile = sharingS3Profile(s3.access(), bucket);
        if (c.rclone) {
            // The remote fields turn the S3 profile into an rclone one, which offers removal in
            // place of the presigned and unsigned links.
            profile.rcloneRemoteName = QStringLiteral("drive");
            profile.rcloneRemoteType = QStringLiteral("drive");
        }
        ProfileState::instance().setCurrent(profile);
        // Replaces the services of the previous round, whose page has already gone out of scope.
        auto &services = makeServices();
        FileEntryList entries;
        for (int i = 0; i < c.count; ++i)
            entries.append(fileEntry(QStringLiteral("f%1.txt").arg(i)));
        // The controller is filled before the page exists, so the page has to take its first state
        // from it.
        services.directShare()->setEntries(entries);
        services.directShare()->setUnsignedUrl(c.unsignedOn);
        services.directShare()->setRemoveLink(c.removeOn);
        DirectSharePage page(services);
        // Needed for the checks below: a child of a window that is not shown reports itself as
        // invisible.
        page.show();
        EXPECT_EQ(page.expirySwitch()->isVisible(), c.expiry);
        EXPECT_EQ(page.presignedSwitch()->isVisible(), c.presigned);
        EXPECT_EQ(page.unsignedSwitch()->isVisible(), c.unsignedSwitch);
        EXPECT_EQ(page.removeSwitch()->isVisible(), c.remove);
        EXPECT_EQ(page.createButton()->text(), QString::fromLatin1(c.button));
        // S3 links always expire, at most after 7 days; the switch cannot be turned off there.
        if (!c.rclone && c.expiry)
            EXPECT_FALSE(page.expirySwitch()->isEnabled());
    }
}
