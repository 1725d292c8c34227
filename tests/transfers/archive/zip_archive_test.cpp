// Archive names that cannot escape their folder, and archives written whole or not at all,
// checked with unzip, zipinfo and Python's zipfile.
#include "support/test_env.h"
#include "transfers/archive/zip_archive_file.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

// Covers the two halves of making a zip: choosing member names and writing the file. Names are
// made relative to the page and stripped of parts that lead upwards, then repeats are numbered
// through a set the caller keeps. ZipArchiveFile takes its output folder first, then files through
// addFile, and the archive appears under its name on commit. The writing test needs unzip, zipinfo
// and python3 on the machine.
TEST(ZipMemberName, RelativeToThePageAndNeverOutsideIt)
{
    struct Case {
        const char *path, *page, *name;
    };
    const Case cases[] = {
        { "a/x.txt", "a", "x.txt" },
        { "a/b/y.txt", "a", "b/y.txt" },
        { "a/b/y.txt", "a/", "b/y.txt" },
        { "a/b/y.txt", "", "a/b/y.txt" },
        { "/a/x.txt", "a", "x.txt" },
        { "other/x.txt", "a", "other/x.txt" },
        { "../../etc/passwd", "", "etc/passwd" },
        { "a/../../x", "a", "x" },
        { "/abs//./x", "", "abs/x" },
        { "win\\..\\x", "", "win_.._x" },
        { "..", "", "" },
    };
    // For "a/../../x" on page "a", removing the page leaves "../../x", and dropping the dot
    // segments leaves "x". Backslashes become underscores, so "win\..\x" is one harmless segment.
    // A path outside the page keeps its full form. A name made only of dots ends up empty, which
    // callers must expect.
    for (const Case &c : cases)
        EXPECT_EQ(zipMemberName(QString::fromUtf8(c.path), QString::fromUtf8(c.page)), QString::fromUtf8(c.name)) << c.path;
}

TEST(ZipMemberName, RepeatsGetNumbers)
{
    // Each call adds the name it returns to the set, so the same request gets a higher number each
    // time. The number goes before the extension, or at the end if there is none.
    QSet<QString> taken;
    EXPECT_EQ(uniqueZipMemberName(QStringLiteral("b/y.txt"), taken), QStringLiteral("b/y.txt"));
    EXPECT_EQ(uniqueZipMemberName(QStringLiteral("b/y.txt"), taken), QStringLiteral("b/y (1).txt"));
    EXPECT_EQ(uniqueZipMemberName(QStringLiteral("b/y.txt"), taken), QStringLiteral("b/y (2).txt"));
    EXPECT_EQ(uniqueZipMemberName(QStringLiteral("README"), taken), QStringLiteral("README"));
    EXPECT_EQ(uniqueZipMemberName(QStringLiteral("README"), taken), QStringLiteral("README (1)"));
}

TEST(ZipArchiveFile, WritesUtf8NamesThatArchiversRead)
{
    const QString src = makeTempDir(QStringLiteral("src"));
    const QString out = makeTempDir(QStringLiteral("out"));
    writeFile(src + QStringLiteral("/1"), "one");
    // Large enough to be recognised by its length, 200000, when Python reads it back.
    writeFile(src + QStringLiteral("/2"), QByteArray(200000, 'z'));
    ZipArchiveFile archive(out);
    archive.addFile(QStringLiteral("x.txt"), src + QStringLiteral("/1"));
    archive.addFile(QStringLiteral("b/Ünïcode y.txt"), src + QStringLiteral("/2"));
    const QString path = archive.commit(QStringLiteral("download_1.zip"));
    EXPECT_EQ(path, out + QStringLiteral("/download_1.zip"));
    // Hidden files are listed as well, so no temporary file may remain after commit.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("download_1.zip") });

    EXPECT_EQ(runProcess(QStringLiteral("unzip"), { QStringLiteral("-tq"), path }).exitCode, 0);
    // zipinfo -1 prints bare names, one per line, so comparing bytes checks both the order and the
    // UTF-8 form.
    EXPECT_EQ(runProcess(QStringLiteral("zipinfo"), { QStringLiteral("-1"), path }).out,
        QStringLiteral("x.txt\nb/Ünïcode y.txt\n").toUtf8());
    const ProcessResult py = runProcess(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                           "print(z.namelist(), z.read('x.txt'), len(z.read('b/Ünïcode y.txt')), z.testzip())"),
            path });
    // testzip returns None when no member has a bad checksum.
    EXPECT_EQ(py.out.trimmed(), QStringLiteral("['x.txt', 'b/Ünïcode y.txt'] b'one' 200000 None").toUtf8()) << py.err.constData();
}

TEST(ZipArchiveFile, NothingIsLeftOrReplacedOnFailure)
{
    const QString src = makeTempDir(QStringLiteral("src"));
    const QString out = makeTempDir(QStringLiteral("out"));
    writeFile(src + QStringLiteral("/1"), "one");
    // Occupies the name that commit will ask for. The commit must throw and leave these bytes as
    // they are.
    writeFile(out + QStringLiteral("/download_1.zip"), "an older archive");
    {
        // The inner scope destroys the archive before the folder is examined, so whatever its
        // destructor cleans up is already gone.
        ZipArchiveFile archive(out);
        archive.addFile(QStringLiteral("x.txt"), src + QStringLiteral("/1"));
        EXPECT_THROW(archive.commit(QStringLiteral("download_1.zip")), ZipArchiveError);
    }
    EXPECT_EQ(readFile(out + QStringLiteral("/download_1.zip")), QByteArray("an older archive"));
    {
        ZipArchiveFile archive(out);
        // Refused when added or when written, whichever libzip notices first.
        EXPECT_THROW(
            {
                archive.addFile(QStringLiteral("gone.txt"), src + QStringLiteral("/2-never-written"));
                archive.commit(QStringLiteral("download_2.zip"));
            },
            ZipArchiveError);
    }
    // Only the older file is left: neither failed archive has put anything beside it.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("download_1.zip") });
    // A missing output folder is reported by the constructor, before any file is added.
    EXPECT_THROW(ZipArchiveFile(out + QStringLiteral("/no-such-folder")), ZipArchiveError);
}
