// Runs inside a private D-Bus session with an unlocked gnome-keyring (with_secret_service.sh).
#include "core/settings/keychain_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "core/settings/secure_settings_store.h"
#include "core/settings/use_secure_storage_flag.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace halvane;

namespace {

// Nothing here clears the keyring between tests, so a key written by one test can still be there
// in the next. The tests therefore write a key before relying on its value, or accept an existing
// one, as the installation id test does.
class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setSecureBackend(nullptr); // the process handle: the operating system's store
        setUseSecureStorageFlag(std::nullopt);
    }

    SecureSettingsStore m_store;
};

} // namespace

TEST_F(KeychainTest, SelfTestPassesWithASecretService)
{
    test::InstanceLogCapture log;
    EXPECT_TRUE(SecureSettingsStore::secureStorageSelfTest());
    EXPECT_TRUE(log.atLevel(LogLevel::Severe).isEmpty());
    // The self-test key stays behind, written straight to the keyring.
    KeychainSecureBackend independent;
    const auto left = independent.read(QStringLiteral("halvane_secure_storage_test_write"));
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->size(), 12);
}

TEST_F(KeychainTest, ValuesLiveInTheKeyring)
{
    // The non-ASCII letters and the symbol check that text survives the conversion to and from the
    // keyring's form, which plain ASCII would not show.
    const QString profiles
        = QStringLiteral("{\"profiles\":[{\"name\":\"Ünïcode ☁\",\"secret\":\"s3cr3t\"}]}");
    m_store.writeSecureValue(QStringLiteral("profiles"), profiles);
    EXPECT_EQ(m_store.readSecureValue(QStringLiteral("profiles")), profiles);

    // Another handle on the same store, not this process's memory, holds it.
    KeychainSecureBackend independent;
    EXPECT_EQ(independent.read(QStringLiteral("profiles")), profiles);

    m_store.writeSecureValue(QStringLiteral("profiles"), QStringLiteral("second"));
    // The independent handle has already read the first value, so this also shows that it does not
    // go on returning an earlier result.
    EXPECT_EQ(independent.read(QStringLiteral("profiles")), QStringLiteral("second"));

    // Writing nullopt removes the entry: both handles then report nullopt, not an empty string.
    m_store.writeSecureValue(QStringLiteral("profiles"), std::nullopt);
    EXPECT_EQ(m_store.readSecureValue(QStringLiteral("profiles")), std::nullopt);
    EXPECT_EQ(independent.read(QStringLiteral("profiles")), std::nullopt);

    // Clearing or deleting a key that does not exist must pass quietly; an exception from either
    // call would fail the test.
    m_store.writeSecureValue(QStringLiteral("never-written"), std::nullopt);
    m_store.deleteSecureValue(QStringLiteral("never-written"));
    EXPECT_EQ(m_store.readSecureValue(QStringLiteral("never-written")), std::nullopt);
}

TEST_F(KeychainTest, CallableFromAnyThread)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own element and the vector is never resized, so no lock is
    // needed. A positive number counts wrong reads, and -1 marks a storage error.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. The vector can be captured by reference because it outlives the joins.
        threads.emplace_back([this, t, &mismatches] {
            const QString key = QStringLiteral("thread-%1").arg(t);
            // An exception that left the thread function would end the whole process through
            // std::terminate, so a storage error is turned into a result instead.
            try {
                for (int i = 0; i < 5; ++i) {
                    const QString value = QStringLiteral("value-%1-%2").arg(t).arg(i);
                    m_store.writeSecureValue(key, value);
                    if (m_store.readSecureValue(key) != value)
                        ++mismatches[t];
                }
                m_store.deleteSecureValue(key);
            } catch (const SecureStorageError &) {
                mismatches[t] = -1;
            }
        });
    }
    // The UI thread uses the store meanwhile too.
    m_store.writeSecureValue(QStringLiteral("main"), QStringLiteral("m"));
    EXPECT_EQ(m_store.readSecureValue(QStringLiteral("main")), QStringLiteral("m"));
    // Joining comes before the results are read: it makes the threads' writes visible here and
    // ensures that their final deletes are done.
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(m_store.readSecureValue(QStringLiteral("thread-%1").arg(t)), std::nullopt);
}

TEST_F(KeychainTest, InstallationIdIsStable)
{
    const QString first = m_store.getOrCreateInstallationId();
    EXPECT_EQ(first.size(), 24);
    EXPECT_TRUE(first.endsWith(QLatin1String("==")));
    // Sixteen bytes make five full groups of three plus one byte over, so the text has 5 * 4 + 4 =
    // 24 characters and ends in two padding signs. With the abort option, invalid text decodes to
    // an empty array and fails the size check.
    EXPECT_EQ(QByteArray::fromBase64(first.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(), 16);
    EXPECT_EQ(m_store.getOrCreateInstallationId(), first);
    KeychainSecureBackend independent;
    EXPECT_EQ(independent.read(QStringLiteral("installationId")), first);
}
