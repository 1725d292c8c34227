#include "core/resources/app_directories.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace halvane;

TEST(AppDirectories, MakesTheFoldersAndEmptiesOnlyThePreviewFolder)
{
    prepareAppDirectories();
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString root = QDir::tempPath() + QStringLiteral("/quarn");
    EXPECT_EQ(appSupportFolder(), support);
    EXPECT_EQ(appCacheRoot(), root);
    EXPECT_EQ(thumbnailCacheFolder(), root + QStringLiteral("/.thumb"));
    EXPECT_EQ(fileCacheFolder(QStringLiteral("abc")), root + QStringLiteral("/.file/abc"));
    EXPECT_EQ(previewFolder(QStringLiteral("x.pdf")), root + QStringLiteral("/preview/x.pdf"));
    for (const QString &folder :
        { support, root, thumbnailCacheFolder(), fileCacheFolder(), previewFolder() })
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();

    // Leftovers of the last run, including a link that points outside the folder.
    const QString outside = test::makeTempDir(QStringLiteral("outside"));
    test::writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    test::writeFile(previewFolder(QStringLiteral("old.txt")), "old");
    test::writeFile(previewFolder(QStringLiteral("nested/deeper/file.bin")), "x");
    test::writeFile(previewFolder(QStringLiteral(".hidden")), "h");
    ASSERT_TRUE(QFile::link(outside, previewFolder(QStringLiteral("link"))));
    test::writeFile(thumbnailCacheFolder(QStringLiteral("thumb.jpg")), "t");

    prepareAppDirectories();
    EXPECT_TRUE(
        QDir(previewFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFile::exists(thumbnailCacheFolder(QStringLiteral("thumb.jpg"))));
}
