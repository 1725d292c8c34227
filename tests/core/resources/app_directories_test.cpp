#include "core/resources/app_directories.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

using namespace halvane;

namespace {

QString cacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/quarn");
}

QStringList refusedBeside(const QString &path)
{
    return QDir(QFileInfo(path).path())
        .entryList({ QFileInfo(path).fileName() + QStringLiteral(".refused-*") },
            QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

TEST(AppDirectories, MakesPrivateFoldersAndEmptiesOnlyThePreviewFolder)
{
    prepareAppDirectories();
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString root = cacheRoot();
    EXPECT_EQ(appSupportFolder(), support);
    EXPECT_EQ(appCacheRoot(), root);
    EXPECT_EQ(thumbnailCacheFolder(), root + QStringLiteral("/.thumb"));
    EXPECT_EQ(fileCacheFolder(QStringLiteral("abc")), root + QStringLiteral("/.file/abc"));
    EXPECT_EQ(previewFolder(QStringLiteral("x.pdf")), root + QStringLiteral("/preview/x.pdf"));
    // Decrypted copies lie here: every folder is the user's alone, not in the shared /tmp.
    EXPECT_NE(root, QDir::tempPath() + QStringLiteral("/quarn"));
    for (const QString &folder : { support, QFileInfo(root).path(), root, thumbnailCacheFolder(),
             fileCacheFolder(), previewFolder() })
        EXPECT_EQ(test::modeOf(folder), 0700) << folder.toStdString();

    // Leftovers of the last run, including a link that points outside the folder.
    const QString outside = test::makeTempDir(QStringLiteral("outside"));
    test::writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    test::writeFile(previewFolder(QStringLiteral("old.txt")), "old");
    test::writeFile(previewFolder(QStringLiteral("nested/deeper/file.bin")), "x");
    test::writeFile(previewFolder(QStringLiteral(".hidden")), "h");
    ASSERT_TRUE(QFile::link(outside, previewFolder(QStringLiteral("link"))));
    ASSERT_TRUE(QFile::link(outside, previewFolder(QStringLiteral("nested/link"))));
    test::writeFile(thumbnailCacheFolder(QStringLiteral("thumb.jpg")), "t");

    prepareAppDirectories();
    EXPECT_TRUE(
        QDir(previewFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFile::exists(thumbnailCacheFolder(QStringLiteral("thumb.jpg"))));
}

TEST(AppDirectories, APlantedLinkIsMovedAsideNeverFollowed)
{
    prepareAppDirectories();
    // The preview folder replaced by a link to a folder of the user's files.
    const QString files = test::makeTempDir(QStringLiteral("my-files"));
    test::writeFile(files + QStringLiteral("/thesis.odt"), "years of work");
    ASSERT_TRUE(QDir(previewFolder()).removeRecursively());
    ASSERT_TRUE(QFile::link(files, previewFolder()));

    prepareAppDirectories();
    EXPECT_EQ(test::readFile(files + QStringLiteral("/thesis.odt")), QByteArray("years of work"));
    EXPECT_FALSE(QFileInfo(previewFolder()).isSymLink());
    EXPECT_EQ(test::modeOf(previewFolder()), 0700);
    const QStringList refused = refusedBeside(previewFolder());
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(QFileInfo(QFileInfo(previewFolder()).path() + QLatin1Char('/') + refused.first()).isSymLink());
}

TEST(AppDirectories, ABlockedCacheRootIsReplacedAndAnUnusableOneIsAnError)
{
    prepareAppDirectories();
    // A file where the cache root should be, then a folder of another user.
    ASSERT_TRUE(QDir(cacheRoot()).removeRecursively());
    test::writeFile(cacheRoot(), "not a folder");
    prepareAppDirectories();
    EXPECT_TRUE(QFileInfo(cacheRoot()).isDir());
    EXPECT_EQ(test::modeOf(cacheRoot()), 0700);

    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(previewFolder()).constData(), 65534, 65534), 0);
        prepareAppDirectories();
        EXPECT_TRUE(QFileInfo(previewFolder()).isDir());
        EXPECT_EQ(QFileInfo(previewFolder()).ownerId(), ::geteuid());
    }

    // A cache folder that cannot be made at all: a clear error, for start-up to report.
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    const QString blocked = test::makeTempDir(QStringLiteral("blocked")) + QStringLiteral("/cache");
    test::writeFile(blocked, "a file");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocked + QStringLiteral("/below")));
    EXPECT_THROW(prepareAppDirectories(), AppDirectoryError);
    qputenv("XDG_CACHE_HOME", cacheHome);
    EXPECT_NO_THROW(prepareAppDirectories());
}

TEST(AppDirectories, APreviewCopyWithEditsNotUploadedSurvivesTheStart)
{
    prepareAppDirectories();
    test::writeFile(previewFolder(QStringLiteral("a1b2/notes.txt")), "unsent edit");
    test::writeFile(previewFolder(QStringLiteral("a1b2/") + QString::fromLatin1(kPreviewUploadPendingMarker)), "");
    test::writeFile(previewFolder(QStringLiteral("c3d4/done.txt")), "uploaded");
    // A marker that is a link or a folder keeps nothing.
    ASSERT_TRUE(QDir().mkpath(previewFolder(QStringLiteral("e5f6/") + QString::fromLatin1(kPreviewUploadPendingMarker))));

    prepareAppDirectories();
    EXPECT_EQ(test::readFile(previewFolder(QStringLiteral("a1b2/notes.txt"))), QByteArray("unsent edit"));
    EXPECT_FALSE(QFileInfo::exists(previewFolder(QStringLiteral("c3d4"))));
    EXPECT_FALSE(QFileInfo::exists(previewFolder(QStringLiteral("e5f6"))));
}
