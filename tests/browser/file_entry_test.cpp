/*
 * Checks how a storage key becomes a FileEntry and what is then derived from that entry: path
 * parts, kind, parents, database row, cache id and local path. The fixture sets a plain profile as
 * the current one around each test. Tests that need encryption or an rclone remote build their own
 * profile and pass it, or a decoder made from it, to the call. Path and name rules come first
 * because the later checks on entries build on them. The last tests cover the cursor's JSON and
 * the optional text type that the entry fields use.
 */
#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_row_map.h"
#include "browser/entries/entry_types.h"
#include "crypto/encryption_config.h"
#include "profiles/profile_state.h"
#include "storage/storage_error.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Leaves the encryption and rclone fields at their defaults, so a test can copy it and set just
// the field it is about.
StorageProfile plainProfile()
{
    return StorageProfile(QStringLiteral("bucket"), QStringLiteral("k"), QStringLiteral("s"),
        QStringLiteral("http://127.0.0.1:1"));
}

// Both derived keys come from one call on one password, so they belong together. Path encryption
// is switched on separately; the test using this profile asserts that an encrypted key differs
// from its plain path.
StorageProfile encryptedProfile()
{
    StorageProfile profile = plainProfile();
    const EncryptionPasswordFields fields = encryptionPasswordFields(QStringLiteral("pw")).result();
    profile.encryptionKey = fields.encryptionKey;
    profile.rcloneDerivedKey = fields.rcloneDerivedKey;
    profile.filepathEncryptionEnabled = true;
    return profile;
}

// The current profile is shared by the whole process. TearDown clears it after each test, so a
// test may install another profile midway, as ParentsAndAncestors does, without restoring the old
// one.
class FileEntryTest : public ::testing::Test
{
protected:
    void SetUp() override { ProfileState::instance().setCurrent(plainProfile()); }
    void TearDown() override { ProfileState::instance().setCurrent(std::nullopt); }
};

} // namespace

TEST_F(FileEntryTest, PathHelpersFollowPosixRules)
{
    struct Case
    {
        const char *path, *dir, *base, *lowerExt;
    };
    // A key without a slash has "." as its directory, not an empty text. A trailing slash is
    // dropped before splitting, so "a/b/" gives "a" and "b". A dot that opens the name starts no
    // extension, which leaves ".gitignore" without one, and "x..gz" is cut at its last dot.
    const Case cases[] = {
        { "a/b/c.txt", "a/b", "c.txt", "txt" },
        { "photo.jpg", ".", "photo.jpg", "jpg" },
        { "/c", "/", "c", "" },
        { "a/b/", "a", "b", "" },
        { ".gitignore", ".", ".gitignore", "" },
        { "Archive.TAR", ".", "Archive.TAR", "tar" },
        { "x..gz", ".", "x..gz", "gz" },
        { "LICENSE", ".", "LICENSE", "" },
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(posixDirname(path), QString::fromUtf8(c.dir)) << c.path;
        EXPECT_EQ(posixBasename(path), QString::fromUtf8(c.base)) << c.path;
        EXPECT_EQ(lowerExtension(path), QString::fromUtf8(c.lowerExt)) << c.path;
    }
    // Where posixDirname answers "." for a top-level key, this helper answers with an empty text,
    // the form parent ids use.
    EXPECT_EQ(parentPathOrEmpty(QStringLiteral("c")), QString());
    EXPECT_EQ(trimChars(QStringLiteral("\"abc\""), QStringLiteral("\"")), QStringLiteral("abc"));
    // Without a second argument, whitespace is trimmed, line breaks included; the space inside the
    // text stays.
    EXPECT_EQ(trimChars(QStringLiteral("  a b \n")), QStringLiteral("a b"));
    // Repeated characters go from both ends, two on the left and one on the right here, while
    // trimLeadingChars below leaves the closing dot alone.
    EXPECT_EQ(trimChars(QStringLiteral("]]x]"), QStringLiteral("]")), QStringLiteral("x"));
    EXPECT_EQ(trimLeadingChars(QStringLiteral("..txt."), QStringLiteral(".")), QStringLiteral("txt."));
}

TEST_F(FileEntryTest, TypeTableOrderAndMimeFallbacks)
{
    // The kind follows the extension whatever its case, and an extension the table lacks falls to
    // "file", as "tiff" does even though it is a picture format. "a.gitignore" is text because
    // gitignore is its extension there, while "LICENSE" has no extension at all.
    const std::pair<const char *, const char *> cases[] = {
        { "a.mp4", "video" },
        { "clip.webm", "video" },
        { "a.FLAC", "audio" },
        { "a.ogg", "audio" },
        { "a.svg", "image" },
        { "picture.tiff", "file" },
        { "a.pdf", "pdf" },
        { "a.docx", "word" },
        { "a.ods", "spreadsheet" },
        { "a.pptx", "powerPoint" },
        { "a.gitignore", "text" },
        { "page.html", "text" },
        { "x.LICENSE", "file" },
        { "LICENSE", "file" },
        { "Archive.TAR", "archive" },
        { "notes.md", "markdown" },
        { "data.bin", "file" },
    };
    for (const auto &[key, kind] : cases) {
        const FileEntryPtr entry = newFileEntry(QString::fromUtf8(key), std::nullopt, false);
        EXPECT_EQ(entry->type, QString::fromUtf8(kind)) << key;
    }
    // The folder flag wins over the extension: the same key without it is a video.
    EXPECT_EQ(newFileEntry(QStringLiteral("a.mp4"), std::nullopt, true)->type, QStringLiteral("folder"));
}

TEST_F(FileEntryTest, ParentsAndAncestors)
{
    const FileEntryPtr root = newFileEntry(QStringLiteral("photo.jpg"), std::nullopt, false);
    EXPECT_EQ(root->parent_id, QString());
    // A top-level entry has no parent folder entry, so callers must expect a null pointer.
    EXPECT_EQ(parentFolderEntry(*root), nullptr);

    const FileEntryPtr deep = newFileEntry(QStringLiteral("a/b/c.txt"), std::nullopt, false);
    EXPECT_EQ(deep->name, QStringLiteral("c.txt"));
    EXPECT_EQ(deep->parent_id, QStringLiteral("a/b"));
    // Ancestors run from the outermost folder inwards and leave out the entry itself: "a", then
    // "a/b".
    const FileEntryList ancestors = ancestorFolderEntries(*deep);
    ASSERT_EQ(ancestors.size(), 2);
    EXPECT_EQ(ancestors[0]->id, QStringLiteral("a"));
    EXPECT_EQ(ancestors[1]->id, QStringLiteral("a/b"));
    EXPECT_TRUE(ancestors[1]->isFolder());

    QHash<QString, bool> paths;
    // Paths are collected relative to the given top folder, and neither that folder nor the file
    // is among them. They are compared as a set because a QHash has no fixed order.
    addParentFolderPaths(QStringLiteral("top/x/y/z.txt"), QStringLiteral("top"), paths);
    EXPECT_EQ(QSet<QString>(paths.keyBegin(), paths.keyEnd()), (QSet<QString> { "x", "x/y" }));

    // With the share link marker in place of an encryption key, the parent entry has just its id
    // and folder kind. Its name stays unset, so code showing it can't count on one.
    StorageProfile share = plainProfile();
    share.encryptionKey = QString::fromLatin1(kShareLinkKeyMarker);
    ProfileState::instance().setCurrent(share);
    const FileEntryPtr bare = parentFolderEntry(*deep);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->id, QStringLiteral("a/b"));
    EXPECT_FALSE(bare->name.has_value());
    EXPECT_TRUE(bare->isFolder());
}

TEST_F(FileEntryTest, EncryptedKeysAreNamedFromTheirDecryptedPath)
{
    const StorageProfile profile = encryptedProfile();
    // The decoder is handed to each call below, since the current profile is still the plain one
    // from SetUp.
    const EntryNameDecoder names(profile);
    const QString key = names.encrypt(QStringLiteral("Docs/report.pdf"));
    // If encryption left the key as it was, the name and path checks below would pass without any
    // decryption, so the test stops here.
    ASSERT_NE(key, QStringLiteral("Docs/report.pdf"));

    const FileEntryPtr entry = newFileEntry(key, std::nullopt, false, &names);
    EXPECT_EQ(entry->filePath, QStringLiteral("Docs/report.pdf"));
    EXPECT_EQ(entry->name, QStringLiteral("report.pdf"));
    // The parent id is cut from the encrypted key, not from the decrypted path, so it stays
    // comparable with the ids of other stored entries. Only the path, name and kind are in
    // readable form.
    EXPECT_EQ(entry->parent_id, posixDirname(key));
    EXPECT_EQ(entry->type, QStringLiteral("pdf"));

    // A stored name is kept, the path recomputed.
    FileEntry stored;
    stored.id = key;
    stored.name = QStringLiteral("kept");
    stored.filePath = QStringLiteral("stale");
    // The kind must come from the recomputed path as well: "kept" has no extension and would give
    // "file" instead of "pdf".
    completeEntryFromKey(stored, &names);
    EXPECT_EQ(stored.name, QStringLiteral("kept"));
    EXPECT_EQ(stored.filePath, QStringLiteral("Docs/report.pdf"));
    EXPECT_EQ(stored.type, QStringLiteral("pdf"));

    // The milder form keeps a given path and a kind other than "file".
    FileEntry listed;
    listed.id = key;
    listed.filePath = QStringLiteral("x/clip.mp4");
    listed.type = QStringLiteral("file");
    // Name and kind are taken from the given path "x/clip.mp4", although the key itself decrypts
    // to "Docs/report.pdf". The kind "file" counts as undecided and is therefore replaced.
    resolveEntryNameAndType(listed, &names);
    EXPECT_EQ(listed.name, QStringLiteral("clip.mp4"));
    EXPECT_EQ(listed.type, QStringLiteral("video"));
}

TEST_F(FileEntryTest, RowMapBothWays)
{
    FileEntry entry;
    entry.id = QStringLiteral("a/b.txt");
    entry.name = QStringLiteral("b.txt");
    entry.filePath = QStringLiteral("a/b.txt");
    entry.file_size = 12;
    entry.parent_id = QString();
    // The 123 milliseconds are there to show that the row's text keeps them; a writer rounding to
    // seconds would fail both the text check and the way back.
    entry.updated_at = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC);
    entry.created_at = entry.updated_at;
    entry.type = QStringLiteral("text");
    entry.etag = QStringLiteral("abc");
    // The length is given explicitly, since these are raw bytes and not text. The row stores them
    // as Base64, so three bytes become four characters without padding.
    entry.share_cek = QByteArray("\x01\x02\x03", 3);
    entry.versionId = QStringLiteral("v1");

    const QVariantMap row = fileEntryToRow(entry);
    // An empty parent id is written as null and reads back as unset, so top-level entries don't
    // return exactly as they went in.
    EXPECT_TRUE(row.value(QStringLiteral("parent_id")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2024-05-06T07:08:09.123Z"));
    EXPECT_EQ(row.value(QStringLiteral("is_folder")), QVariant(false));
    EXPECT_EQ(row.value(QStringLiteral("share_cek")).toString(), QStringLiteral("AQID"));
    EXPECT_FALSE(row.contains(QStringLiteral("created_at")));
    EXPECT_FALSE(row.contains(QStringLiteral("versionId")));
    // Fixes the number of columns: a field added to the writer or dropped from it has to change
    // this count too.
    EXPECT_EQ(row.size(), 12);

    // Compared field by field, because the whole entries differ: the row left out created_at and
    // versionId, and the parent id is now unset.
    const FileEntryPtr back = fileEntryFromRow(row);
    EXPECT_EQ(back->id, entry.id);
    EXPECT_FALSE(back->parent_id.has_value());
    EXPECT_EQ(back->updated_at, entry.updated_at);
    EXPECT_EQ(back->share_cek, entry.share_cek);
    EXPECT_EQ(back->file_size, 12);

    // A share listing's item carries keys the writer never writes.
    const QVariantMap item = QJsonDocument::fromJson(R"({"id":"k","share_id":"s1","lastVersionId":"v",
        "created_at":"2024-01-01T00:00:00Z","file_size":5})")
                                 .object()
                                 .toVariantMap();
    // The reader accepts keys beyond the writer's own columns, and a file size that arrives as a
    // JSON number. The same size given as text is refused below.
    const FileEntryPtr shared = fileEntryFromRow(item);
    EXPECT_EQ(shared->share_id, QStringLiteral("s1"));
    EXPECT_EQ(shared->lastVersionId, QStringLiteral("v"));
    EXPECT_EQ(shared->file_size, 5);

    // A missing id, a size of the wrong type and a date that can't be parsed must each throw; none
    // may turn into a default value.
    const QVariantMap bad[] = {
        { { QStringLiteral("name"), QStringLiteral("no id") } },
        { { QStringLiteral("id"), QStringLiteral("k") },
            { QStringLiteral("file_size"), QStringLiteral("5") } },
        { { QStringLiteral("id"), QStringLiteral("k") },
            { QStringLiteral("updated_at"), QStringLiteral("soon") } },
    };
    for (const QVariantMap &map : bad)
        EXPECT_THROW(fileEntryFromRow(map), StorageError);
}

TEST_F(FileEntryTest, CopierReplacesKeyAndVersionOnACopy)
{
    auto original = makeFileEntry();
    original->id = QStringLiteral("a.txt");
    original->name = QStringLiteral("a.txt");
    ObjectVersionInfo version;
    version.isLatest = true;
    version.key = QStringLiteral("a.txt");
    original->versions = QList<ObjectVersionInfo> { version };
    // The copier keeps hold of the entry and can be called repeatedly, each time with another key
    // and version.
    const FileEntryCopier copy = entryCopier(original);
    const FileEntryPtr moved = copy(QStringLiteral("b/a.txt"), QStringLiteral("v2"));
    EXPECT_EQ(moved->id, QStringLiteral("b/a.txt"));
    EXPECT_EQ(moved->versionId, QStringLiteral("v2"));
    EXPECT_EQ(moved->name, QStringLiteral("a.txt"));
    EXPECT_EQ(moved->versions, original->versions);
    // Entries are passed around by pointer, so writing the new key into the original would change
    // it for every holder.
    EXPECT_EQ(original->id, QStringLiteral("a.txt"));
    EXPECT_FALSE(original->versionId.has_value());
    // Called without arguments, the copier replaces nothing. The pointers are dereferenced to
    // compare contents, not addresses.
    EXPECT_EQ(*copy(), *original);
}

TEST_F(FileEntryTest, CacheIdIsASafeEtagOrTheDigest)
{
    FileEntry entry;
    entry.id = QStringLiteral("k");
    entry.file_size = 7;

    // The digest runs over the id, a zero byte, the size as decimal text and another zero byte;
    // the time is unset and adds nothing. Without the separators, id "k" with size 71 and id "k7"
    // with size 1 would both hash "k71". The first 16 bytes of the SHA-256 give 32 hex characters.
    QByteArray expected("k");
    expected.append('\0').append("7").append('\0');
    const QString digestWithoutTime = QString::fromLatin1(
        QCryptographicHash::hash(expected, QCryptographicHash::Sha256).left(16).toHex());
    EXPECT_EQ(entryDigestId(entry), digestWithoutTime);

    // An etag that is set but empty counts as none; otherwise such entries would all share one
    // empty id.
    entry.etag = QString();
    EXPECT_EQ(entryCacheId(entry, false), digestWithoutTime);
    entry.etag = QStringLiteral("abc");
    EXPECT_EQ(entryCacheId(entry, false), QStringLiteral("abc"));
    // The second argument forces the digest even when the etag is usable.
    EXPECT_EQ(entryCacheId(entry, true), digestWithoutTime);
    // An etag that would make a path of its own never names a file.
    for (const char *etag : { "../../x", "a/b", "a b", "abc\"" }) {
        entry.etag = QString::fromLatin1(etag);
        EXPECT_EQ(entryCacheId(entry, false), digestWithoutTime) << etag;
    }
    // A hyphen is allowed, so an etag with a part suffix is still used as it stands.
    entry.etag = QStringLiteral("9b2cf535f27731c974343645a3985328-3");
    EXPECT_EQ(entryCacheId(entry, false), *entry.etag);

    FileEntry later = entry;
    later.etag.reset();
    entry.etag.reset();
    entry.updated_at = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    later.updated_at = QDateTime::fromMSecsSinceEpoch(2000, Qt::UTC);
    // The time is part of the digest, so a file rewritten with the same key and size gets another
    // id.
    EXPECT_NE(entryDigestId(entry), entryDigestId(later));
    EXPECT_EQ(entryDigestId(entry).size(), 32);

    StorageProfile rclone = plainProfile();
    rclone.rcloneRemoteName = QStringLiteral("remote");
    entry.etag = QStringLiteral("abc");
    // With an rclone remote name set, the offline copy goes by the digest although an etag is
    // present; the plain profile uses the etag.
    EXPECT_EQ(offlineCopyPath(entry, rclone), offlineDir(entryDigestId(entry)));
    EXPECT_EQ(offlineCopyPath(entry, plainProfile()), offlineDir(QStringLiteral("abc")));
}

TEST_F(FileEntryTest, LocalNamesFromOutsideStayInTheirFolder)
{
    // A local name must be a single path component. The backslash is refused along with the slash,
    // and an empty name would point at the folder itself.
    for (const char *name : { "", ".", "..", "a/b", "a\\b", "/" })
        EXPECT_THROW(joinLocalName(QStringLiteral("/tmp/x"), QString::fromLatin1(name)), UnsafeLocalNameError)
            << name;
    // The zero character is built from a QChar because fromLatin1 on a C string would stop at it
    // and give an empty name.
    EXPECT_THROW(joinLocalName(QStringLiteral("/tmp/x"), QString(QChar(0)) + QStringLiteral("a")),
        UnsafeLocalNameError);
    // Only the exact names "." and ".." are special, so "..a" passes. The folder's trailing slash
    // isn't doubled.
    EXPECT_EQ(joinLocalName(QStringLiteral("/tmp/x/"), QStringLiteral("..a")), QStringLiteral("/tmp/x/..a"));
    EXPECT_EQ(
        joinLocalPath(QStringLiteral("/tmp/x"), QStringLiteral("a/b.txt")), QStringLiteral("/tmp/x/a/b.txt"));
    // Each part between slashes has to pass on its own: ".." fails here, and the empty part in
    // "a//b" fails below.
    EXPECT_THROW(
        joinLocalPath(QStringLiteral("/tmp/x"), QStringLiteral("a/../../etc")), UnsafeLocalNameError);
    EXPECT_THROW(joinLocalPath(QStringLiteral("/tmp/x"), QStringLiteral("a//b")), UnsafeLocalNameError);
}

TEST_F(FileEntryTest, CursorJsonKeepsItsFieldOrder)
{
    ListingCursor cursor = newListingCursorOnPage1();
    EXPECT_EQ(cursor.currentPage, 1);
    EXPECT_FALSE(cursor.hasNext.has_value());
    cursor.continuationToken = QStringLiteral("t");
    cursor.hasNext = true;
    // Compared as bytes, so order and spelling both count. A QJsonObject sorts its keys and would
    // put continuation_token first. Unset fields are written as null, not left out.
    EXPECT_EQ(listingCursorToJson(cursor),
        QByteArray(R"({"current_page":1,"last_page":null,"continuation_token":"t","has_next":true,)"
                   R"("nextVersionIdMarker":null})"));
}

TEST_F(FileEntryTest, OptionalTextsKeepSetAndUnsetApart)
{
    // There is no room for a flag beside the string, so the unset state has to be encoded in the
    // string itself.
    static_assert(sizeof(OptionalText) == sizeof(QString));
    FileEntry entry;
    EXPECT_FALSE(entry.etag.has_value());
    EXPECT_EQ(entry.etag, std::nullopt);
    EXPECT_THROW(entry.etag.value(), std::bad_optional_access);
    EXPECT_EQ(entry.etag.value_or(QStringLiteral("none")), QStringLiteral("none"));

    // Set to a null or an empty text: set, and empty.
    for (const QString &empty : { QString(), QStringLiteral("") }) {
        // A null QString and an empty one must both count as set, so a plain null can't be what
        // marks the unset state.
        entry.etag = empty;
        EXPECT_TRUE(entry.etag.has_value());
        EXPECT_TRUE(entry.etag->isEmpty());
        EXPECT_EQ(entry.etag, QString());
    }
    entry.etag = std::nullopt;
    EXPECT_FALSE(entry.etag);

    // To and from std::optional, unset and set alike.
    for (const std::optional<QString> &value : { std::optional<QString>(), std::optional<QString>(QString()),
             std::optional<QString>(QStringLiteral("v1")) }) {
        entry.versionId = value;
        EXPECT_EQ(entry.versionId, value);
        // The conversion back has to keep unset apart from set but null, which the first two
        // values in the list cover.
        const std::optional<QString> back = entry.versionId;
        EXPECT_EQ(back, value);
    }
    EXPECT_EQ(entry.versionId, QStringLiteral("v1"));
    EXPECT_FALSE(entry.versionId == QStringLiteral("v2"));
    FileEntry other = entry;
    EXPECT_EQ(other, entry);
    // Unset and set differ in the comparison of whole entries too.
    other.versionId.reset();
    EXPECT_NE(other, entry);
}
