// Opening a preview: the route it builds, and for encrypted audio on a real S3 peer (s3rver) the
// probe, the proxy URL stored in the listing's entry and a page that plays through the proxy.
#include "../media_fixture.h"
#include "shell/ui/routing/app_services.h"

#include "browser/entries/entry_names.h"
#include "crypto/key_material.h"
#include "media/streaming_proxy_slot.h"
#include "media/streaming_url.h"
#include "media/thumbnail_store.h"
#include "media/ui/open_preview.h"
#include "media/ui/preview_page.h"
#include "media/ui/preview_routes.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_state.h"
#include "shell/route_location.h"
#include "shell/ui/routing/route_table.h"
#include "support/s3rver_peer.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(OpenPreviewTest, RouteCarriesTheKeyTheVersionAndTheAskedFlags)
{
    FileEntry entry;
    entry.id = QStringLiteral("music/a b&c.mp3");
    // Without a version or flags the route has no query part. The key holds a space and an
    // ampersand, so it has to be encoded.
    EXPECT_EQ(previewRouteFor(entry, {}), QStringLiteral("/preview/") + encodeRoutePath(entry.id));
    entry.versionId = QStringLiteral("v/1");
    OpenPreviewOptions options;
    options.forceTextPreview = true;
    options.disableLeftRightArrowOverlay = true;
    const QString route = previewRouteFor(entry, options);
    // The route is a path and not a full URL, so the query is cut out after the first question
    // mark.
    const QUrlQuery query(route.section(u'?', 1));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("versionId"), QUrl::FullyDecoded), u"v/1");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("forceTextPreview")), u"1");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("disableLeftRightArrowOverlay")), u"1");
    // A flag that was not asked for is left out, not written as 0.
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("disableEdit")));
}

TEST(OpenPreviewTest, EncryptedAudioStreamsThroughTheProxyWhileThePageIsOpen)
{
    // A free port keeps the proxy clear of whatever else runs on the machine.
    setStreamingProxyPort(freePort());
    const StorageProfile profile = encryptedS3rverProfile(QStringLiteral("openpreview"), "open pass");
    ProfileState::instance().setCurrent(profile);

    // rclone's format encrypts in blocks of 65536 bytes, so 200000 bytes fill three blocks and
    // part of a fourth.
    const QByteArray song = randomBytes(200000, 11);
    ThumbnailStore(profile).uploadObject(QStringLiteral("music/song.mp3"), song, "audio/mpeg");
    FileEntry entry;
    entry.id = encryptPathForProfile(QStringLiteral("music/song.mp3"), profile);
    entry.filePath = QStringLiteral("music/song.mp3");
    entry.name = QStringLiteral("song.mp3");
    // The size of the plaintext, which is smaller than the encrypted object.
    entry.file_size = song.size();
    // The listing has to hold the entry before the preview opens, since the proxy URL is written
    // into the listing's entry and not into the local one.
    setPreviewListing({ { makeFileEntry(entry) }, false, false });

    openPreview(profile, entry);
    // The URL arrives later through the event loop. ASSERT keeps the next line from reading an
    // empty optional.
    ASSERT_TRUE(QTest::qWaitFor([] { return previewListing().entries[0]->mediaUrl.has_value(); }, 20000));
    const QString url = *previewListing().entries[0]->mediaUrl;
    EXPECT_TRUE(isStreamingProxyUrl(url));

    // The page the route builds holds the proxy; the player's ranges come back as plaintext.
    QString played;
    PreviewViewerContext preview;
    // Stands in for the real player: it records the source it was given and returns an empty
    // widget owned by its parent.
    preview.makeMediaPlayer = [&](const FileEntry &, const QString &source, QWidget *parent) {
        played = source;
        return new QWidget(parent);
    };
    AppServices services;
    services.preview = &preview;
    RouteTable table;
    registerMediaRoutes(table, services);
    // Building the page calls the player factory, so "played" is set when this line returns. The
    // pointer owns the page, and the reset below closes it.
    auto page = std::unique_ptr<QWidget>(table.build(*table.resolve(previewRouteFor(entry, {}))));
    EXPECT_EQ(played, url);
    ASSERT_TRUE(StreamingProxySlot::instance().running());
    // Both ends count, so this asks for 16 bytes across a block boundary: 65530 to 65535 end the
    // first block, 65536 to 65545 begin the second. The proxy must decrypt parts of two blocks and
    // join them.
    const CurlAnswer answer = curlGet(url, { QStringLiteral("-r"), QStringLiteral("65530-65545") });
    EXPECT_EQ(answer.status, 206);
    EXPECT_EQ(answer.body, song.mid(65530, 16));
    EXPECT_EQ(curlGet(url).body, song);

    // Once nothing plays through it, nothing listens.
    page.reset();
    EXPECT_FALSE(StreamingProxySlot::instance().running());
    // Listing and current profile are global, so they are cleared for the tests that follow.
    setPreviewListing({});
    ProfileState::instance().setCurrent(std::nullopt);
}
