/*
 * Checks that switching to secure mode moves the secrets out of the preferences file into the
 * system keyring. The fixture first writes them to the file in insecure mode. The test then
 * follows one of two paths, depending on whether the machine has a working keyring: everything
 * moves, or nothing does.
 */
#include "settings/secure_mode.h"

#include "core/settings/app_settings.h"
#include "core/settings/keychain_secure_backend.h"
#include "core/settings/secure_settings_store.h"
#include "settings_fixture.h"

using namespace halvane;
using namespace halvane::test;

namespace {

class SecureModeTest : public PreferencesFixture
{
protected:
    void SetUp() override
    {
        // The base opens the preferences file and loads the settings, which the lines below write
        // through.
        PreferencesFixture::SetUp();
        // The fallback as a failed start-up left it: secrets in the preferences file.
        settings.useInsecureMode();
        secure.writeSecureValue(
            QStringLiteral("profiles"), QStringLiteral("{\"profiles\":[{\"keyId\":\"AK\"}]}"));
        secure.writeSecureValue(QStringLiteral("installationId"), QStringLiteral("aW5zdGFsbGF0aW9uLWlk"));
    }

    SecureSettingsStore secure;
};

} // namespace

TEST_F(SecureModeTest, SecretsMoveFromThePreferencesFileIntoTheKeyring)
{
    ASSERT_NE(preferenceAsPythonSees(prefsPath, QStringLiteral("profiles")), QStringLiteral("absent"));
    // Asked before the switch, so the result can be compared with what this machine can do.
    const bool keyring = SecureSettingsStore::secureStorageSelfTest();
    const bool enabled = awaitFuture(enableSecureMode(settings));
    EXPECT_EQ(enabled, keyring);
    if (!keyring) {
        // Nothing moves without a secure store: the file keeps every secret and the flag.
        EXPECT_EQ(
            preferenceAsPythonSees(prefsPath, QStringLiteral("useSecureStorage")), QStringLiteral("false"));
        EXPECT_NE(preferenceAsPythonSees(prefsPath, QStringLiteral("profiles")), QStringLiteral("absent"));
        EXPECT_EQ(
            secure.readSecureValue(QStringLiteral("installationId")), QStringLiteral("aW5zdGFsbGF0aW9uLWlk"));
        return;
    }
    for (const char *key :
        { "profiles", "installationId", "useSecureStorage", "useSecureStoragePromptDisplayed" })
        EXPECT_EQ(preferenceAsPythonSees(prefsPath, QString::fromLatin1(key)), QStringLiteral("absent"))
            << key;
    // A backend made here reads the keyring itself, so the value cannot come from anything the
    // store object kept.
    KeychainSecureBackend independent;
    EXPECT_EQ(
        independent.read(QStringLiteral("profiles")), QStringLiteral("{\"profiles\":[{\"keyId\":\"AK\"}]}"));
    EXPECT_EQ(
        secure.readSecureValue(QStringLiteral("installationId")), QStringLiteral("aW5zdGFsbGF0aW9uLWlk"));
    EXPECT_EQ(settings.useSecureStorage(), std::nullopt);
}
