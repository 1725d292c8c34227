// Which entries preview, the page list a preview route opens on, the page flags, and which viewer
// and source each page gets.
#include "media/preview_routing.h"
#include "sample_entries.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

// Checks the decisions made before a preview page is shown, by direct calls on entries built with
// sampleEntry. A route becomes PreviewParams, these pick the page's entries and the index it opens
// on, and an entry's type, size and media URL then decide the flags, viewer and source. The tests
// share no state, so none depends on another having run.
TEST(PreviewRouting, WhatPreviews)
{
    const struct
    {
        const char *key;
        bool previewable;
    } cases[] = { { "a.txt", true }, { "a.md", true }, { "a.jpg", true }, { "a.mp4", true }, { "a.mp3", true },
        { "a.pdf", true }, { "a.svg", true }, { "a.heic", false }, { "a.HEIF", false }, { "a.docx", false },
        { "a.xlsx", false }, { "a.zip", false }, { "a", false } };
    for (const auto &c : cases)
        EXPECT_EQ(isPreviewable(*sampleEntry(QString::fromLatin1(c.key))), c.previewable) << c.key;
    // sampleEntry sets no type itself, so the folder type is put on a copy by hand.
    FileEntry folder = *sampleEntry(QStringLiteral("photos"));
    folder.type = QStringLiteral("folder");
    EXPECT_FALSE(isPreviewable(folder));
}

TEST(PreviewRouting, RouteParametersAreOnWhenPresent)
{
    // A flag counts by its presence, not its value: forceTextPreview has no value and the arrow
    // flag says 0, yet both come out true. The version is percent-decoded, v%2F1 to v/1, while the
    // key is passed apart from the query and stays as given.
    const PreviewParams params = previewParamsFromRoute(QStringLiteral("docs/a b.txt"),
        QUrlQuery(QStringLiteral("versionId=v%2F1&forceTextPreview&disableLeftRightArrowOverlay=0")));
    EXPECT_EQ(params.key, u"docs/a b.txt");
    EXPECT_EQ(params.versionId, u"v/1");
    EXPECT_TRUE(params.forceTextPreview);
    EXPECT_TRUE(params.disableLeftRightArrowOverlay);
    EXPECT_FALSE(params.disableEdit);
    const PreviewParams bare = previewParamsFromRoute(QString(), QUrlQuery());
    EXPECT_FALSE(bare.versionId || bare.forceTextPreview || bare.disableLeftRightArrowOverlay);
}

TEST(PreviewRouting, PageListFromTheListing)
{
    const FileEntryList listing { sampleEntry(QStringLiteral("a.jpg")), sampleEntry(QStringLiteral("b.jpg")),
        sampleEntry(QStringLiteral("c.txt")) };
    // Set on the listing's own entry so that the lookup with a version below can show that its
    // copy drops this URL.
    listing[1]->mediaUrl = QStringLiteral("http://127.0.0.1:1/?x");
    PreviewParams params;
    params.key = QStringLiteral("b.jpg");
    const auto whole = findPreviewEntries(listing, params);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->entries.size(), 3);
    EXPECT_EQ(whole->index, 1);
    // A copy: the page does not change the listing's entries.
    EXPECT_NE(whole->entries[1].get(), listing[1].get());

    // With a version the page list shrinks from three entries to the one asked for, and that copy
    // carries the version.
    params.versionId = QStringLiteral("v7");
    const auto atVersion = findPreviewEntries(listing, params);
    ASSERT_TRUE(atVersion);
    ASSERT_EQ(atVersion->entries.size(), 1);
    EXPECT_EQ(atVersion->entries[0]->versionId, u"v7");
    EXPECT_FALSE(atVersion->entries[0]->mediaUrl);

    // A key that the listing lacks gives no result here, where no name decoder is passed.
    params.key = QStringLiteral("missing.jpg");
    EXPECT_FALSE(findPreviewEntries(listing, params));

    // Opened by a link: one fresh entry named from its key.
    params = {};
    // The listing is empty and a decoder is passed, so the name comes from the key's last segment
    // and the type from its extension. The etag must be filled although no listing supplied one.
    params.key = QStringLiteral("shared/song.mp3");
    const EntryNameDecoder plainNames;
    const auto fresh = findPreviewEntries({}, params, &plainNames);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->entries.size(), 1);
    EXPECT_EQ(fresh->entries[0]->name, u"song.mp3");
    EXPECT_EQ(fresh->entries[0]->type, u"audio");
    EXPECT_FALSE(fresh->entries[0]->etag.value_or(QString()).isEmpty());

    // The playlist parameters open on the first entry and carry the entries with them, so even an
    // empty listing gives three pages.
    const PreviewParams play = previewParamsForPlaylist(listing);
    EXPECT_EQ(play.key, u"a.jpg");
    EXPECT_EQ(findPreviewEntries({}, play, &plainNames)->entries.size(), 3);
}

TEST(PreviewRouting, PageFlags)
{
    // Previous needs an index above 0 and next an index below count - 1, so index 2 of 3 has no
    // next. Disabling the arrows clears both for image and video, but the pdf and markdown rows
    // keep them.
    const struct
    {
        const char *type;
        int index;
        int count;
        bool disableArrows;
        bool previous, next, media, keys;
    } cases[] = {
        { "image", 0, 3, false, false, true, true, true },
        { "image", 2, 3, false, true, false, true, true },
        { "image", 1, 3, true, false, false, true, true },
        { "video", 1, 3, true, false, false, true, true },
        { "pdf", 1, 3, true, true, true, false, true },
        { "audio", 0, 1, false, false, false, false, true },
        { "text", 1, 3, false, true, true, false, false },
        { "markdown", 1, 3, true, true, true, false, false },
    };
    for (const auto &c : cases) {
        const PreviewPageFlags flags = previewPageFlags(QString::fromLatin1(c.type), c.index, c.count, c.disableArrows);
        EXPECT_EQ(flags.showPrevious, c.previous) << c.type << c.index;
        EXPECT_EQ(flags.showNext, c.next) << c.type << c.index;
        EXPECT_EQ(flags.mediaPage, c.media) << c.type;
        EXPECT_EQ(flags.keyboardHandling, c.keys) << c.type;
    }
}

TEST(PreviewRouting, RefusalViewersAndSources)
{
    // The size limit includes 50000000 bytes itself and holds only with the second argument true.
    // The HEIC picture is refused even with it false, because of its type.
    EXPECT_FALSE(isRefusedPreview(*sampleEntry(QStringLiteral("v.mp4"), 50000000), true));
    EXPECT_TRUE(isRefusedPreview(*sampleEntry(QStringLiteral("v.mp4"), 50000001), true));
    EXPECT_FALSE(isRefusedPreview(*sampleEntry(QStringLiteral("v.mp4"), 50000001), false));
    EXPECT_TRUE(isRefusedPreview(*sampleEntry(QStringLiteral("p.heic")), false));

    // Forcing text overrides the type's own viewer, for a word file that has none as well as for
    // an image.
    const struct
    {
        const char *type;
        bool force;
        PreviewViewer viewer;
    } viewers[] = { { "video", false, PreviewViewer::media }, { "audio", false, PreviewViewer::media },
        { "image", false, PreviewViewer::image }, { "pdf", false, PreviewViewer::pdf },
        { "text", false, PreviewViewer::text }, { "markdown", false, PreviewViewer::text },
        { "word", false, PreviewViewer::notAvailable }, { "spreadsheet", false, PreviewViewer::notAvailable },
        { "word", true, PreviewViewer::text }, { "image", true, PreviewViewer::text } };
    for (const auto &c : viewers)
        EXPECT_EQ(selectViewerForType(QString::fromLatin1(c.type), c.force), c.viewer) << c.type << c.force;

    // The order of choice matters: an offline copy wins over a stored media URL, and a stored URL
    // wins over the cache download that the last argument asks for.
    FileEntry stored = *sampleEntry(QStringLiteral("v.mp4"));
    stored.mediaUrl = QStringLiteral("http://127.0.0.1:11551/?apiurl=x");
    FileEntry plain = *sampleEntry(QStringLiteral("v.mp4"));
    EXPECT_EQ(previewSourceKind(stored, true, false), PreviewSourceKind::offlineCopy);
    EXPECT_EQ(previewSourceKind(stored, false, true), PreviewSourceKind::storedMediaUrl);
    EXPECT_EQ(previewSourceKind(plain, false, false), PreviewSourceKind::objectUrl);
    EXPECT_EQ(previewSourceKind(plain, false, true), PreviewSourceKind::downloadToCache);
}
