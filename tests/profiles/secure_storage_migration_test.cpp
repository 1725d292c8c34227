/*
 * Checks the move of secrets from the plain preferences file into a secure backend. Each test
 * fills a temporary file with four secrets and one ordinary setting, runs the move and then looks
 * at both sides. The order that matters is write first, remove later: a refused write must leave
 * the file complete, and a finished move must leave none of the secrets there.
 */
#include "profiles/secrets/secure_storage_migration.h"

#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_storage_error.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// A keyring that takes every value but one.
class RefusingBackend : public InMemorySecureBackend
{
public:
    explicit RefusingBackend(QString refused)
        : m_refused(std::move(refused))
    { }
    void write(const QString &key, const QString &value) override
    {
        // Throws before the base class is reached, so the refused value is not stored while writes
        // of other keys go through.
        if (key == m_refused)
            throw SecureStorageError(QStringLiteral("locked"));
        InMemorySecureBackend::write(key, value);
    }

private:
    QString m_refused;
};

// Builds the file side in a new temporary directory. Four of the keys are to be moved; isFirstRun
// is there to show that ordinary settings stay.
std::shared_ptr<PreferencesStore> fallbackFile()
{
    auto store = PreferencesStore::open(test::makeTempDir() + QStringLiteral("/shared_preferences.json"));
    store->setString(QStringLiteral("profiles"),
        QStringLiteral(R"({"profiles":[{"bucketName":"from-file","keyId":"k2","applicationKey":"s2","endpoint":"s3.two.example","host":"s3.two.example","useSSL":true}]})"));
    store->setString(QStringLiteral("appLockPin"), QStringLiteral("hash"));
    store->setString(QStringLiteral("appLockFailedAttempts"), QStringLiteral("3"));
    store->setString(QStringLiteral("installationId"), QStringLiteral("file-id"));
    store->setBool(QStringLiteral("isFirstRun"), false);
    return store;
}

} // namespace

TEST(SecureStorageMigration, AFailedWriteLeavesEveryValueInTheFile)
{
    const auto file = fallbackFile();
    // Whichever secrets were written before this key was refused, all four must still be in the
    // file, so nothing may be removed until every write has succeeded.
    RefusingBackend keyring(QStringLiteral("appLockFailedAttempts"));
    EXPECT_THROW(moveFallbackSecretsIntoSecureStore(*file, keyring), SecureStorageError);
    for (const char *key : { "profiles", "appLockPin", "appLockFailedAttempts", "installationId" })
        EXPECT_TRUE(file->getString(QLatin1String(key)).has_value()) << key;
}

TEST(SecureStorageMigration, MovesOnceMergingProfilesAndKeepingTheKeyringsInstallation)
{
    const auto file = fallbackFile();
    InMemorySecureBackend keyring;
    // A different connection from the one in the file, so a correct merge has to keep both.
    keyring.write(QStringLiteral("profiles"),
        QStringLiteral(R"({"profiles":[{"bucketName":"in-keyring","keyId":"k1","applicationKey":"s1","endpoint":"s3.one.example","host":"s3.one.example","useSSL":true}]})"));
    keyring.write(QStringLiteral("installationId"), QStringLiteral("keyring-id"));

    const QStringList moved = moveFallbackSecretsIntoSecureStore(*file, keyring);
    // All four keys count as moved, installationId included, although the keyring's own value wins
    // and the file's is dropped.
    EXPECT_EQ(moved.size(), 4);
    const QString profiles = keyring.read(QStringLiteral("profiles")).value_or(QString());
    EXPECT_TRUE(profiles.contains(QStringLiteral("in-keyring"))) << profiles.toStdString();
    EXPECT_TRUE(profiles.contains(QStringLiteral("from-file"))) << profiles.toStdString();
    EXPECT_EQ(keyring.read(QStringLiteral("installationId")), QStringLiteral("keyring-id"));
    EXPECT_EQ(keyring.read(QStringLiteral("appLockFailedAttempts")), QStringLiteral("3"));
    for (const QString &key : moved)
        EXPECT_FALSE(file->getString(key).has_value()) << key.toStdString();
    EXPECT_EQ(file->getBool(QStringLiteral("isFirstRun")), false);

    // Nothing is left to move a second time.
    EXPECT_TRUE(moveFallbackSecretsIntoSecureStore(*file, keyring).isEmpty());
}
