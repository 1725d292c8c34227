// The global page's stored values: preference keys read back with Python's json module, start at
// login through the desktop autostart entry, and the app-lock keys in the store of sensitive
// settings. Built twice: inside a private keyring session, and with no secret service at all,
// where the lock keys go to the preferences fallback.
#include "core/desktop/desktop_autostart.h"
#include "core/settings/app_settings.h"
#include "core/settings/keychain_secure_backend.h"
#include "core/settings/secure_settings_store.h"
#include "settings_fixture.h"

#include <QFile>

using namespace halvane;
using namespace halvane::test;

namespace {

class SystemSettingsTest : public PreferencesFixture
{
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        keyring = SecureSettingsStore::secureStorageSelfTest();
        if (!keyring)
            settings.useInsecureMode();
    }

    // A key of the store of sensitive settings where it really lives: the keyring, or the file.
    QString sensitive(const QString &key) const
    {
        if (keyring)
            return KeychainSecureBackend().read(key).value_or(QStringLiteral("absent"));
        return preferenceAsPythonSees(prefsPath, key);
    }

    bool keyring = false;
};

} // namespace

TEST_F(SystemSettingsTest, SectionValuesAreStoredUnderTheirKeys)
{
    EXPECT_EQ(preferenceAsPythonSees(prefsPath, QStringLiteral("hideFilesStartingWithDot")),
        QStringLiteral("true"));
    settings.setThemeMode(ThemeModeCustom::black);
    settings.setVfsCacheMode(VFSCacheMode::writes);
    settings.setDebugLogsEnabled(true);
    settings.setErrorReportingEnabled(false);
    settings.setCustomUserAgent(QStringLiteral("Agent/1"));
    settings.setCustomUserAgent(std::nullopt);
    settings.setMountAfterAppStarts(true);
    settings.setShowVideosThumbnail(false);
    const std::pair<const char *, const char *> expected[] = {
        { "themeMode", "black" },
        { "vfsCacheMode", "writes" },
        { "debugLogsEnabled", "true" },
        { "errorReportingEnabled", "false" },
        { "versionCheckEnabled", "absent" },
        { "customUserAgent", "absent" },
        { "mountAfterAppStarts", "true" },
        { "showVideosThumbnail", "false" },
    };
    for (const auto &[key, value] : expected)
        EXPECT_EQ(preferenceAsPythonSees(prefsPath, QString::fromLatin1(key)), QString::fromLatin1(value))
            << key;
}

TEST_F(SystemSettingsTest, StartAtLoginWritesAValidAutostartEntry)
{
    const QString dir = makeTempDir(QStringLiteral("autostart"));
    auto autostart = std::make_shared<DesktopAutostart>(QStringLiteral("/opt/Halvane App/halvane"), dir);
    settings.setStartAtLoginService(autostart);
    settings.setLaunchAppAtStartup(true);
    ASSERT_TRUE(QFile::exists(autostart->entryPath()));
    const ProcessResult valid
        = runProcess(QStringLiteral("desktop-file-validate"), { autostart->entryPath() });
    EXPECT_EQ(valid.exitCode, 0) << valid.out.constData() << valid.err.constData();
    EXPECT_TRUE(readFile(autostart->entryPath()).contains("/minimized"));
    EXPECT_EQ(
        preferenceAsPythonSees(prefsPath, QStringLiteral("launchAppAtStartup")), QStringLiteral("true"));
    settings.setLaunchAppAtStartup(false);
    EXPECT_FALSE(autostart->isEnabled());
    EXPECT_EQ(
        preferenceAsPythonSees(prefsPath, QStringLiteral("launchAppAtStartup")), QStringLiteral("false"));
}

TEST_F(SystemSettingsTest, TheLockStaysOnWhileEitherWayOfUnlockingIs)
{
    awaitFuture(settings.setAppLockPin(QStringLiteral("135790")));
    EXPECT_EQ(sensitive(QStringLiteral("appLockEnabled")), QStringLiteral("true"));
    const QString pin = sensitive(QStringLiteral("appLockPin"));
    EXPECT_NE(pin, QStringLiteral("absent"));
    EXPECT_FALSE(pin.contains(QStringLiteral("135790")));
    awaitFuture(settings.setAppLockBiometricEnabled(true));
    EXPECT_EQ(sensitive(QStringLiteral("appLockBiometricEnabled")), QStringLiteral("true"));

    awaitFuture(settings.setAppLockPin(std::nullopt));
    EXPECT_EQ(sensitive(QStringLiteral("appLockPin")), QStringLiteral("absent"));
    EXPECT_EQ(sensitive(QStringLiteral("appLockEnabled")), QStringLiteral("true"));
    EXPECT_EQ(settings.appLockEnabled(), true);

    awaitFuture(settings.setAppLockBiometricEnabled(false));
    for (const char *key : { "appLockEnabled", "appLockPin", "appLockBiometricEnabled" })
        EXPECT_EQ(sensitive(QString::fromLatin1(key)), QStringLiteral("absent")) << key;
    EXPECT_EQ(settings.appLockEnabled(), std::nullopt);
}
