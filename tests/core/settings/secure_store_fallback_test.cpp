// Runs with the session bus pointing nowhere: no secret service, as on a bare machine.
#include "core/settings/app_settings.h"
#include "core/settings/keychain_secure_backend.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_backend.h"
#include "core/settings/secure_settings_store.h"
#include "core/settings/use_secure_storage_flag.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

using namespace halvane;

namespace {

// Backend handle, storage flag and shared preferences are shared by the whole process, so SetUp
// resets each one before a test. Otherwise a flag set to false by one test would send the next one
// to the preferences store.
class NoSecretServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setSecureBackend(nullptr);
        setUseSecureStorageFlag(std::nullopt);
        setSharedPreferences(nullptr);
        // The file goes only after the shared preferences are dropped, so the next open starts
        // without a flag, profile or id left by an earlier test.
        QFile::remove(PreferencesStore::defaultFilePath());
    }
    void TearDown() override
    {
        setSharedPreferences(nullptr);
        setUseSecureStorageFlag(std::nullopt);
    }
};

} // namespace

TEST_F(NoSecretServiceTest, KeychainFailsAtOnceWithAnError)
{
    KeychainSecureBackend backend;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(backend.write(QStringLiteral("k"), QStringLiteral("v")), SecureStorageError);
    EXPECT_THROW(backend.read(QStringLiteral("k")), SecureStorageError);
    // Both calls share one limit of 10,000 ms. A call that throws the right error only after a
    // long wait for the missing service still fails here.
    EXPECT_LT(elapsed.elapsed(), 10'000);
}

TEST_F(NoSecretServiceTest, SelfTestFailsWithOneSevereLine)
{
    test::InstanceLogCapture log;
    EXPECT_FALSE(SecureSettingsStore::secureStorageSelfTest());
    const auto severe = log.atLevel(LogLevel::Severe);
    // The fatal form is needed because first() below must not run on an empty list.
    ASSERT_EQ(severe.size(), 1);
    EXPECT_TRUE(severe.first().message.startsWith(QLatin1String("Secure storage write failed: ")))
        << severe.first().message.toStdString();
}

TEST_F(NoSecretServiceTest, StartUpFallsBackToThePreferencesStore)
{
    SecureSettingsStore store;
    QString id;
    {
        auto preferences = openPreferencesWithRecovery();
        AppSettings settings;
        settings.loadAppSettings(preferences);
        // With the flag unset the secure store is asked, and fails.
        EXPECT_THROW(store.readSecureValue(QStringLiteral("profiles")), SecureStorageError);

        // The false result is what moves the store over: setUseSecureStorage(false) changes the
        // flag the store consults and also writes it to the preferences, which the next line reads
        // back.
        if (!SecureSettingsStore::secureStorageSelfTest())
            settings.setUseSecureStorage(false);
        EXPECT_EQ(preferences->getBool(QStringLiteral("useSecureStorage")), false);

        // The same read threw a few lines earlier. With the flag false it reaches the preferences
        // store, where a missing key is nullopt and not an error.
        EXPECT_EQ(store.readSecureValue(QStringLiteral("profiles")), std::nullopt);
        store.writeSecureValue(QStringLiteral("profiles"), QStringLiteral("{\"profiles\":[]}"));
        store.writeSecureValue(QStringLiteral("appLockEnabled"), std::nullopt);
        id = store.getOrCreateInstallationId();
        EXPECT_EQ(id.size(), 24);
        EXPECT_TRUE(id.endsWith(QLatin1String("==")));
    }

    // The next start reads the stored flag and finds the values again.
    setSharedPreferences(nullptr);
    // Dropping the shared preferences and the flag leaves only the file to supply both, so the
    // values below prove that they were written to disk.
    setUseSecureStorageFlag(std::nullopt);
    AppSettings next;
    next.loadAppSettings(openPreferencesWithRecovery());
    EXPECT_EQ(useSecureStorageFlag(), false);
    EXPECT_EQ(store.readSecureValue(QStringLiteral("profiles")), QStringLiteral("{\"profiles\":[]}"));
    EXPECT_EQ(store.getOrCreateInstallationId(), id);
    // A passing self-test would not switch it back; a failing one changes nothing either.
    EXPECT_FALSE(SecureSettingsStore::secureStorageSelfTest());
    EXPECT_EQ(next.useSecureStorage(), false);
}
