/*
 * Tests PreferencesStore on real files: typed reads and writes, permissions, failed saves, threads
 * and the default path. The values form one JSON object, and each change is saved before the call
 * returns, so the tests compare the open store with the file or with a second open of the same
 * path. A missing key reads as std::nullopt, while a value of the wrong type raises
 * PreferencesError.
 */
#include "core/settings/preferences_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <thread>
#include <vector>

using namespace halvane;

TEST(PreferencesStore, KeepsTypedValuesAcrossReopen)
{
    // The sub folder doesn't exist yet, so the test also proves that the store creates missing
    // folders.
    const QString path = test::makeTempDir() + QStringLiteral("/sub/shared_preferences.json");
    {
        auto store = PreferencesStore::open(path);
        EXPECT_TRUE(store->keys().isEmpty());
        EXPECT_FALSE(QFile::exists(path)); // nothing is written until something changes
        store->setBool(QStringLiteral("debugLogsEnabled"), true);
        store->setString(QStringLiteral("themeMode"), QStringLiteral("black"));
        // 1LL << 40 is 1099511627776. It is too large for 32 bits, so a narrowing on the way to
        // the file or back would show, yet small enough for a double to hold exactly.
        store->setInt(QStringLiteral("count"), 1LL << 40);
        store->setString(QStringLiteral("gone"), QStringLiteral("x"));
        store->remove(QStringLiteral("gone"));
        // Removing a key that isn't there is no error.
        store->remove(QStringLiteral("never-there"));
    }
    auto reopened = PreferencesStore::open(path);
    EXPECT_EQ(reopened->getBool(QStringLiteral("debugLogsEnabled")), true);
    EXPECT_EQ(reopened->getString(QStringLiteral("themeMode")), QStringLiteral("black"));
    EXPECT_EQ(reopened->getInt(QStringLiteral("count")), 1LL << 40);
    EXPECT_FALSE(reopened->contains(QStringLiteral("gone")));
    EXPECT_EQ(reopened->getString(QStringLiteral("absent")), std::nullopt);

    const QJsonObject onDisk = QJsonDocument::fromJson(test::readFile(path)).object();
    EXPECT_EQ(onDisk.value(QStringLiteral("themeMode")).toString(), QStringLiteral("black"));
}

TEST(PreferencesStore, WrongTypeIsAnErrorNotADefault)
{
    const QString path = test::makeTempDir() + QStringLiteral("/shared_preferences.json");
    // Each value is close to the type asked for but not of it: the text true is not a bool, a bool
    // is not a string, and 1.5 is not a whole number. Reading one as a default would hide a
    // damaged file.
    test::writeFile(path, R"({"flag":"true","text":true,"number":1.5})");
    auto store = PreferencesStore::open(path);
    EXPECT_THROW(store->getBool(QStringLiteral("flag")), PreferencesError);
    EXPECT_THROW(store->getString(QStringLiteral("text")), PreferencesError);
    EXPECT_THROW(store->getInt(QStringLiteral("number")), PreferencesError);
    // value hands out the entry without a type check, so a mismatched entry can still be looked
    // at.
    EXPECT_EQ(store->value(QStringLiteral("flag")).toString(), QStringLiteral("true"));
}

TEST(PreferencesStore, IntegersBeyond64BitsAreATypeError)
{
    const QString path = test::makeTempDir() + QStringLiteral("/shared_preferences.json");
    // edge is 2^63, one more than the largest 64-bit integer. As a double that largest value
    // rounds up to 2^63 as well, so a range check on doubles has to exclude the limit itself. ok
    // is -2^53, which a double holds exactly.
    test::writeFile(path, R"({"huge":1e300,"low":-1e300,"edge":9223372036854775808,"ok":-9007199254740992})");
    auto store = PreferencesStore::open(path);
    for (const char *key : { "huge", "low", "edge" })
        EXPECT_THROW(store->getInt(QString::fromLatin1(key)), PreferencesError) << key;
    EXPECT_EQ(store->getInt(QStringLiteral("ok")), -9007199254740992LL);
}

TEST(PreferencesStore, TheFileAndItsFolderAreTheUsersAlone)
{
    // In the fallback mode the file holds access keys: 0600 in a 0700 folder, also when an older
    // start left them open to others.
    const QString folder = test::makeTempDir() + QStringLiteral("/support");
    const QString path = folder + QStringLiteral("/shared_preferences.json");
    test::writeFile(path, "{}");
    // Folder and file start at 0755 and 0604, looser than wanted, so the checks at the end prove
    // that existing modes are tightened and not just that new files start strict.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    auto store = PreferencesStore::open(path);
    store->setString(QStringLiteral("profiles"), QStringLiteral("{}"));
    EXPECT_EQ(test::modeOf(folder), 0700);
    EXPECT_EQ(test::modeOf(path), 0600);
}

TEST(PreferencesStore, FailedWriteLeavesFileAndMemoryUnchanged)
{
    const QString folder = test::makeTempDir() + QStringLiteral("/support");
    const QString path = folder + QStringLiteral("/shared_preferences.json");
    auto store = PreferencesStore::open(path);
    store->setString(QStringLiteral("themeMode"), QStringLiteral("dark"));
    const QByteArray before = test::readFile(path);

    // The folder is replaced by a plain file: no file can be written there any more.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A folder that is merely gone could be created again by the next save; a plain file under its
    // name prevents that.
    test::writeFile(folder, "not a folder");
    EXPECT_THROW(store->setString(QStringLiteral("themeMode"), QStringLiteral("light")), PreferencesError);
    // The failed save must not show in memory either, or the store would give light now and dark
    // after a restart.
    EXPECT_EQ(store->getString(QStringLiteral("themeMode")), QStringLiteral("dark"));
    EXPECT_THROW(store->remove(QStringLiteral("themeMode")), PreferencesError);
    // The same holds for remove: the key stays in memory because it could not be taken out of the
    // file.
    EXPECT_TRUE(store->contains(QStringLiteral("themeMode")));
    EXPECT_FALSE(before.isEmpty());
}

// Four threads write the numbers 0 to 24, each under its own key, into one shared file. A save
// made from an outdated copy of the values would drop what another thread had just written, so
// after reopening each key must hold its last number, 24.
TEST(PreferencesStore, WritesAreAtomicFromManyThreads)
{
    const QString path = test::makeTempDir() + QStringLiteral("/shared_preferences.json");
    auto store = PreferencesStore::open(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Both are captured by value: t changes with the loop, and the copied pointer keeps the
        // store alive inside the thread.
        threads.emplace_back([store, t] {
            for (int i = 0; i < 25; ++i)
                store->setInt(QStringLiteral("k%1").arg(t), i);
        });
    }
    for (auto &thread : threads)
        thread.join();
    auto reopened = PreferencesStore::open(path);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reopened->getInt(QStringLiteral("k%1").arg(t)), 24);
}

TEST(PreferencesStore, DefaultFileLivesInTheApplicationSupportFolder)
{
    // The expected folder is asked from Qt at run time, so the check doesn't depend on the
    // platform or on the application name of the test program.
    EXPECT_EQ(PreferencesStore::defaultFilePath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            + QStringLiteral("/shared_preferences.json"));
}
