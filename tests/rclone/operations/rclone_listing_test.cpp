/*
 * Checks how rclone's listing replies become typed entries and how remote names become roots, with
 * JSON literals in place of a daemon. A literal is parsed, turned into separate folder and file
 * lists, and usually reduced to its keys for comparison. The tests share no state and can run in
 * any order.
 */
#include "rclone/daemon/rclone_error.h"
#include "rclone/operations/rclone_listing.h"
#include "rclone/remotes/rclone_remote_root.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Text that does not parse gives an empty object, which the listing code accepts as an empty
// listing. A typo in a literal therefore shows up as missing entries and not as a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Keeps the order of the entries, so comparing the result checks the order as well.
QStringList keys(const QList<RcloneListEntry> &entries)
{
    QStringList out;
    for (const RcloneListEntry &entry : entries)
        out.append(entry.key);
    return out;
}

} // namespace

TEST(RcloneRemoteRoot, BareNamesBecomeRoots)
{
    // Only a bare name gains a colon. Names that already have one, absolute paths and remotes
    // defined on the fly stay as they are, and an empty name becomes ":".
    const std::pair<const char *, const char *> cases[] = {
        { "photos", "photos:" },
        { "photos:", "photos:" },
        { "photos:2024", "photos:2024" },
        { "/tmp/x", "/tmp/x" },
        { "", ":" },
        { ":crypt,remote=/a:", ":crypt,remote=/a:" },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(rcloneRemoteRoot(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(RcloneListing, HidesDotNamesWhenAsked)
{
    const QJsonObject reply = json(R"({"list":[
        {"Path":".git","Name":".git","IsDir":true,"Size":-1},
        {"Path":"a/.cache/b","Name":"b","IsDir":false,"Size":1},
        {"Path":".hidden/file","Name":"file","IsDir":false,"Size":1},
        {"Path":"a.b/c","Name":"c","IsDir":false,"Size":1},
        {"Path":"docs","Name":"docs","IsDir":true,"Size":-1}]})");
    // A dot at the start of any path segment hides an entry: a/.cache/b goes although its own name
    // is just b. The dot inside a.b does not count, so a.b/c stays.
    const RcloneDirectoryListing hidden = rcloneListingFromReply(reply, true);
    EXPECT_EQ(keys(hidden.folderEntries), QStringList { "docs" });
    EXPECT_EQ(keys(hidden.entries), QStringList { "a.b/c" });

    const RcloneDirectoryListing all = rcloneListingFromReply(reply, false);
    // Without hiding, both lists keep the order of the reply.
    EXPECT_EQ(keys(all.folderEntries), (QStringList { ".git", "docs" }));
    EXPECT_EQ(keys(all.entries), (QStringList { "a/.cache/b", ".hidden/file", "a.b/c" }));
}

TEST(RcloneListing, ItemsBecomeEntries)
{
    const RcloneDirectoryListing listing = rcloneListingFromReply(json(R"({"list":[
        {"Path":"music/Song.MP3","Name":"Song.MP3","IsDir":false,"Size":42,"ModTime":"2024-03-01T10:20:30.123456789Z"},
        {"Path":"README","Name":"README","IsDir":false,"Size":0,"ModTime":""},
        {"Path":"music/sub","Name":"sub","IsDir":true,"Size":-1,"ModTime":"2024-03-01T10:20:30Z"},
        {"Path":"..env","Name":"..env","IsDir":false,"Size":3},
        {"Path":".bashrc","Name":".bashrc","IsDir":false,"Size":3}]})"),
        false);
    ASSERT_EQ(listing.entries.size(), 4);
    const RcloneListEntry &song = listing.entries[0];
    EXPECT_EQ(song.name, "Song.MP3");
    EXPECT_EQ(song.size, 42);
    // The parent is the path up to the last slash. README below has no slash and so no parent,
    // which is not the same as an empty one.
    EXPECT_EQ(song.parentKey, QString("music"));
    EXPECT_EQ(song.extension, "mp3");
    ASSERT_TRUE(song.modified.has_value());
    // The nine decimals are cut to milliseconds: .123456789 becomes 123.
    EXPECT_EQ(song.modified->toUTC(), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 123), QTimeZone::utc()));

    const RcloneListEntry &readme = listing.entries[1];
    // An empty time means that none is known. Text that is not a time is an error instead, as the
    // malformed cases below show.
    EXPECT_FALSE(readme.modified.has_value());
    EXPECT_FALSE(readme.parentKey.has_value());
    EXPECT_EQ(readme.extension, "");
    // The last dot starts an extension unless it is the name's first character: ..env gives env,
    // .bashrc gives nothing.
    EXPECT_EQ(listing.entries[2].extension, "env");
    EXPECT_EQ(listing.entries[3].extension, "");

    ASSERT_EQ(listing.folderEntries.size(), 1);
    EXPECT_TRUE(listing.folderEntries[0].isFolder);
    // The -1 in the reply stands for an unknown size and must not reach the entry as a number.
    EXPECT_FALSE(listing.folderEntries[0].size.has_value());
}

TEST(RcloneListing, MalformedItemsFailClearly)
{
    // The cases go from a wrong container, through missing or mistyped fields, to sizes that are
    // no whole 64-bit number. 9223372036854775808 is 2^63, one more than a signed 64-bit integer
    // can hold.
    const char *cases[] = {
        R"({"list":{"Path":"a"}})",
        R"({"list":[1]})",
        R"({"list":[{"Name":"a","IsDir":false}]})",
        R"({"list":[{"Path":"a","Name":"a","IsDir":"no"}]})",
        R"({"list":[{"Path":"a","Name":"a","IsDir":false,"Size":"12"}]})",
        R"({"list":[{"Path":"a","Name":"a","IsDir":false,"Size":1.5}]})",
        R"({"list":[{"Path":"a","Name":"a","IsDir":false,"Size":1e300}]})",
        R"({"list":[{"Path":"a","Name":"a","IsDir":false,"Size":-1e300}]})",
        R"({"list":[{"Path":"a","Name":"a","IsDir":false,"Size":9223372036854775808}]})",
        R"({"list":[{"Path":"a","Name":"a","IsDir":false,"ModTime":"yesterday"}]})",
    };
    for (const char *reply : cases)
        EXPECT_THROW(rcloneListingFromReply(json(reply), false), RcloneError) << reply;
    // A reply without a list is an empty listing, not an error.
    EXPECT_TRUE(rcloneListingFromReply(json(R"({})"), false).entries.isEmpty());
}

TEST(RcloneListing, SortedFoldersFirstInNaturalOrder)
{
    const RcloneDirectoryListing listing = rcloneListingFromReply(json(R"({"list":[
        {"Path":"file10","Name":"file10","IsDir":false,"Size":1},
        {"Path":"Zeta","Name":"Zeta","IsDir":true},
        {"Path":"file2","Name":"file2","IsDir":false,"Size":1},
        {"Path":"alpha","Name":"alpha","IsDir":true},
        {"Path":"File1","Name":"File1","IsDir":false,"Size":1}]})"),
        false);
    // Folders come before files, and case is ignored, so alpha precedes Zeta. Digits compare as
    // numbers, which puts file2 before file10; a comparison by characters would turn those two
    // around.
    EXPECT_EQ(
        keys(sortRcloneListing(listing)), (QStringList { "alpha", "Zeta", "File1", "file2", "file10" }));
}
