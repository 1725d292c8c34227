/*
 * Follows openPreferencesWithRecovery when the preferences file can't be opened: it prints a
 * notice to stdout, tries to delete the file and opens the store again. Three tests pass a path
 * and cover a recovery that works, a deletion that fails and a case with no file to delete. The
 * last one passes no path and checks the process-wide handle.
 */
#include "core/settings/preferences_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace halvane;

TEST(PreferencesRecovery, CorruptFileIsDeletedOnceAndTheStoreOpensEmpty)
{
    const QString path = test::makeTempDir() + QStringLiteral("/shared_preferences.json");
    test::writeFile(path, "{\"themeMode\": \"dark\", trunc");
    testing::internal::CaptureStdout();
    auto store = openPreferencesWithRecovery(path);
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->keys().isEmpty());
    // The broken file is removed and no replacement is written until something changes, which the
    // setBool below does.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_NE(console.find("Shared preferences initialization failed: "), std::string::npos);
    EXPECT_NE(console.find(". Delete app files and/or report issue."), std::string::npos);

    store->setBool(QStringLiteral("isFirstRun"), false);
    EXPECT_EQ(PreferencesStore::open(path)->getBool(QStringLiteral("isFirstRun")), false);
}

TEST(PreferencesRecovery, FailedRecoveryStopsWithTheWorkaroundMessage)
{
    // A folder in place of the file: it cannot be read, and deleting it as a file fails.
    const QString path = test::makeTempDir() + QStringLiteral("/shared_preferences.json");
    test::writeFile(path + QStringLiteral("/inside"), "x");
    testing::internal::CaptureStdout();
    try {
        openPreferencesWithRecovery(path);
        // FAIL returns from the test, so the capture has to be ended before it. The catch branch
        // ends it on its own path.
        testing::internal::GetCapturedStdout();
        FAIL() << "the recovery must fail";
    } catch (const PreferencesError &error) {
        testing::internal::GetCapturedStdout();
        const QString prefix = QStringLiteral("Workaround to recover from failed preferences has failed: ");
        EXPECT_TRUE(error.message().startsWith(prefix)) << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith(QLatin1String(". Contact support.")))
            << error.message().toStdString();
        // The closing text is 18 characters long, so a message longer than prefix plus 18 has a
        // reason between the two.
        EXPECT_GT(error.message().size(), prefix.size() + 18);
    }
    EXPECT_TRUE(QFile::exists(path + QStringLiteral("/inside")));
}

TEST(PreferencesRecovery, WithoutAFileTheFirstErrorStands)
{
    // The support folder cannot be made because a file holds its place.
    const QString blocker = test::makeTempDir() + QStringLiteral("/blocker");
    test::writeFile(blocker, "x");
    const QString path = blocker + QStringLiteral("/support/shared_preferences.json");
    testing::internal::CaptureStdout();
    try {
        openPreferencesWithRecovery(path);
        testing::internal::GetCapturedStdout();
        FAIL() << "the open must fail";
    } catch (const PreferencesError &error) {
        const std::string console = testing::internal::GetCapturedStdout();
        // There was nothing to delete, so the caller gets the cause itself and not the workaround
        // wording.
        EXPECT_FALSE(error.message().startsWith(QLatin1String("Workaround")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QLatin1String("Unable to create folder")));
        EXPECT_NE(console.find("Shared preferences initialization failed: "), std::string::npos);
    }
    // The recovery may delete the preferences file but not whatever else stands in the way of its
    // folder.
    EXPECT_EQ(test::readFile(blocker), QByteArray("x"));
}

TEST(PreferencesRecovery, ProcessHandleIsOpenedOnceAtTheDefaultPath)
{
    // An existing handle would be returned as it is, and the broken file would not be read.
    setSharedPreferences(nullptr);
    test::writeFile(PreferencesStore::defaultFilePath(), "not json");
    testing::internal::CaptureStdout();
    const auto first = openPreferencesWithRecovery();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(first->filePath(), PreferencesStore::defaultFilePath());
    // Comparing shared pointers compares addresses, so this proves that the same store object
    // comes back, not a second one on the same path.
    EXPECT_EQ(openPreferencesWithRecovery(), first);
    EXPECT_EQ(sharedPreferences(), first);
    setSharedPreferences(nullptr);
}
