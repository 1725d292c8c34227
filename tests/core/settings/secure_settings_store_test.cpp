/*
 * Tests where SecureSettingsStore keeps a value and what it does on failure. Each call looks at
 * the process-wide flag: std::nullopt or true leads to the secure backend, false to the shared
 * preferences. Nothing is moved when the flag changes, so the two places can hold different values
 * for one key. Backend, preferences and flag are all process-wide, so the fixture sets them before
 * each test and clears them afterwards.
 */
#include "core/settings/secure_settings_store.h"

#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_backend.h"
#include "core/settings/use_secure_storage_flag.h"

#include "log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace halvane;

namespace {

// Which store answers, by the flag of the moment, over an in-memory secure store.
class SecureSettingsRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(m_backend);
        m_preferences
            = PreferencesStore::open(test::makeTempDir() + QStringLiteral("/shared_preferences.json"));
        setSharedPreferences(m_preferences);
        setUseSecureStorageFlag(std::nullopt);
    }
    void TearDown() override
    {
        setSecureBackend(nullptr);
        setSharedPreferences(nullptr);
        setUseSecureStorageFlag(std::nullopt);
    }

    std::shared_ptr<InMemorySecureBackend> m_backend;
    std::shared_ptr<PreferencesStore> m_preferences;
    // Constructed before SetUp runs, yet its calls reach the backend installed there. The store
    // therefore has to look up its backend when it is called and not in its constructor.
    SecureSettingsStore m_store;
};

} // namespace

TEST_F(SecureSettingsRoutingTest, WithoutTheFlagEveryCallGoesToTheSecureStore)
{
    m_store.writeSecureValue(QStringLiteral("profiles"), QStringLiteral("{\"profiles\":[]}"));
    EXPECT_EQ(m_backend->values().value(QStringLiteral("profiles")), QStringLiteral("{\"profiles\":[]}"));
    EXPECT_FALSE(m_preferences->contains(QStringLiteral("profiles")));
    EXPECT_EQ(m_store.readSecureValue(QStringLiteral("profiles")), QStringLiteral("{\"profiles\":[]}"));
    // Writing std::nullopt deletes the key, so the backend ends up empty instead of holding an
    // empty text.
    m_store.writeSecureValue(QStringLiteral("profiles"), std::nullopt);
    EXPECT_TRUE(m_backend->values().isEmpty());
    // Neither way of deleting fails on a key that isn't there, so a caller needn't ask first.
    m_store.writeSecureValue(QStringLiteral("never-written"), std::nullopt);
    m_store.deleteSecureValue(QStringLiteral("never-written"));
}

TEST_F(SecureSettingsRoutingTest, TurningTheFlagOffSwitchesToAnEmptyFallback)
{
    m_store.writeSecureValue(QStringLiteral("profiles"), QStringLiteral("in secure store"));
    setUseSecureStorageFlag(false);
    // The fallback doesn't look through to the other side: the key is missing from the
    // preferences, so the answer is std::nullopt although the secure store holds a value.
    EXPECT_EQ(m_store.readSecureValue(QStringLiteral("profiles")), std::nullopt);
    m_store.writeSecureValue(QStringLiteral("profiles"), QStringLiteral("in preferences"));
    EXPECT_EQ(m_preferences->getString(QStringLiteral("profiles")), QStringLiteral("in preferences"));
    EXPECT_EQ(m_store.readSecureValue(QStringLiteral("profiles")), QStringLiteral("in preferences"));
    // The secure store keeps its values for when the flag comes back.
    EXPECT_EQ(m_backend->values().value(QStringLiteral("profiles")), QStringLiteral("in secure store"));
    // The fallback accepts the removal of a missing key as well, just as the secure side does.
    m_store.writeSecureValue(QStringLiteral("absent"), std::nullopt);
    m_store.deleteSecureValue(QStringLiteral("profiles"));
    EXPECT_FALSE(m_preferences->contains(QStringLiteral("profiles")));

    setUseSecureStorageFlag(true);
    EXPECT_EQ(m_store.readSecureValue(QStringLiteral("profiles")), QStringLiteral("in secure store"));
}

TEST_F(SecureSettingsRoutingTest, FailuresAreLoggedByKeyAndRaisedAgain)
{
    test::InstanceLogCapture log;
    m_backend->setFailing(true);
    EXPECT_THROW(m_store.readSecureValue(QStringLiteral("profiles")), SecureStorageError);
    EXPECT_THROW(
        m_store.writeSecureValue(QStringLiteral("appLockPin"), QStringLiteral("9876")), SecureStorageError);
    EXPECT_THROW(m_store.deleteSecureValue(QStringLiteral("auth_session_key")), SecureStorageError);
    const auto warnings = log.atLevel(LogLevel::Warning);
    // An ASSERT, because the lines below index the list up to 2 and must not run on a shorter one.
    ASSERT_EQ(warnings.size(), 3);
    EXPECT_EQ(warnings[0].message, QStringLiteral("Failed to read: profiles"));
    EXPECT_EQ(warnings[1].message, QStringLiteral("Failed to write: appLockPin"));
    EXPECT_EQ(warnings[2].message, QStringLiteral("Failed to delete: auth_session_key"));
    // 9876 was the value of the failed write. A log line may name the key but must not carry the
    // value, at whatever level it was logged.
    for (const LogRecord &record : log.records())
        EXPECT_FALSE(record.message.contains(QLatin1String("9876")));
}

TEST_F(SecureSettingsRoutingTest, FallbackNeedsAnOpenPreferencesStore)
{
    setUseSecureStorageFlag(false);
    setSharedPreferences(nullptr);
    // The secure backend is still set here, but with the flag off the store throws instead of
    // turning to it. Using it silently would put a value where later reads with the same flag
    // don't look.
    EXPECT_THROW(m_store.readSecureValue(QStringLiteral("profiles")), SecureStorageError);
    EXPECT_THROW(
        m_store.writeSecureValue(QStringLiteral("profiles"), QStringLiteral("x")), SecureStorageError);
}

TEST_F(SecureSettingsRoutingTest, InstallationIdIsMadeOnceByAnyNumberOfThreads)
{
    // Sized before the threads start, so each thread writes its own element and the list doesn't
    // grow under them.
    QList<QString> ids(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([this, &ids, i] { ids[i] = m_store.getOrCreateInstallationId(); });
    // The ids may be read once all the threads have ended, not before.
    for (auto &thread : threads)
        thread.join();
    // Looking for an id and making one have to be a single step. If two threads both found none,
    // each would make its own, and the ids here would differ.
    for (const QString &id : ids)
        EXPECT_EQ(id, ids.first());
    // The id is 16 bytes in Base64. Five groups of three bytes give 20 characters, and the one
    // byte left over gives two more and the closing ==, 24 in all.
    EXPECT_EQ(ids.first().size(), 24);
    EXPECT_TRUE(ids.first().endsWith(QLatin1String("==")));
    EXPECT_EQ(QByteArray::fromBase64(ids.first().toLatin1()).size(), 16);
    // The id handed out must also be the one stored, or the next start would come up with a
    // different one.
    EXPECT_EQ(m_backend->values().value(QStringLiteral("installationId")), ids.first());
}
