/*
 * Runs AppSettings against a real preferences file in a temporary folder and an in-memory secure
 * backend. Most tests load a settings object from the file, act on it, then open the file again by
 * path to see what was saved. Plain settings go through PreferencesStore, while the app lock
 * values go through the secure backend and are awaited as futures. The backend and the
 * secure-storage flag are process-wide, so the fixture resets both around each test. Loading comes
 * before the setters, and a start-at-login service has to be set before the load.
 */
#include "core/settings/app_settings.h"
#include "core/applock/app_lock_pin_hash.h"

#include "core/util/await_future.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_backend.h"
#include "core/desktop/start_at_login_service.h"
#include "core/settings/use_secure_storage_flag.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace halvane;

namespace {

// Holds the login registration as a plain bool. With failing set, both calls throw before they
// touch enabled or setCalls, so a test can tell a refused change from one that was carried out.
class FakeStartAtLogin : public StartAtLoginService
{
public:
    bool isEnabled() override
    {
        if (failing)
            throw std::runtime_error("cannot ask");
        return enabled;
    }
    void setEnabled(bool value) override
    {
        if (failing)
            throw std::runtime_error("cannot set");
        enabled = value;
        // Counted after the throw, so a refused call leaves the count as it was.
        ++setCalls;
    }
    bool enabled = false;
    bool failing = false;
    int setCalls = 0;
};

// GoogleTest builds a new fixture object for each test, which gives each one its own path and
// backend. The process-wide values outlive that object, so SetUp installs them and TearDown takes
// them out again.
class AppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = test::makeTempDir() + QStringLiteral("/shared_preferences.json");
        m_backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(m_backend);
        // Loading settings can change this flag, so a value left by an earlier test would make the
        // std::nullopt checks depend on the order of the tests.
        setUseSecureStorageFlag(std::nullopt);
    }

    void TearDown() override
    {
        // Clears the process-wide backend so that a later test can't reach these values; m_backend
        // keeps the object alive until the fixture goes.
        setSecureBackend(nullptr);
        setUseSecureStorageFlag(std::nullopt);
    }

    // Opens by path on each call, which lets a test check a saved value without going through the
    // store that the settings object was given.
    std::shared_ptr<PreferencesStore> store() const { return PreferencesStore::open(m_path); }

    QString m_path;
    std::shared_ptr<InMemorySecureBackend> m_backend;
};

} // namespace

TEST_F(AppSettingsTest, FirstRunTakesEveryDefault)
{
    AppSettings settings;
    // Attached before the load, because a successful load emits changed once and that signal is
    // what the count of 1 checks.
    QSignalSpy changed(&settings, &AppSettings::changed);
    auto preferences = store();
    settings.loadAppSettings(preferences);

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.fileListMode(), FileListMode::list);
    EXPECT_TRUE(settings.versionCheckEnabled());
    EXPECT_TRUE(settings.errorReportingEnabled());
    EXPECT_FALSE(settings.debugLogsEnabled());
    EXPECT_EQ(settings.customUserAgent(), std::nullopt);
    // This object goes on answering true for the whole run, although the load has already written
    // false to the file for the next one.
    EXPECT_TRUE(settings.isFirstRun());
    EXPECT_TRUE(settings.hideFilesStartingWithDot());
    EXPECT_TRUE(settings.showImagesThumbnail());
    EXPECT_TRUE(settings.showVideosThumbnail());
    EXPECT_TRUE(settings.blurOnLoading());
    EXPECT_TRUE(settings.dateFormatIsLong());
    EXPECT_FALSE(settings.launchAppAtStartup());
    EXPECT_FALSE(settings.showNativeAndroidFilePicker());
    EXPECT_TRUE(settings.startSyncAfterAppStarts());
    EXPECT_FALSE(settings.mountAfterAppStarts());
    EXPECT_FALSE(settings.useNetworkMount());
    // Optional settings give std::nullopt when their key is absent, which is a different answer
    // from a stored false.
    EXPECT_EQ(settings.documentsProviderEnabled(), std::nullopt);
    EXPECT_EQ(settings.customSSLCertificateAuthority(), std::nullopt);
    EXPECT_EQ(settings.useSecureStorage(), std::nullopt);
    EXPECT_EQ(useSecureStorageFlag(), std::nullopt);
    EXPECT_EQ(settings.useSecureStoragePromptDisplayed(), std::nullopt);
    EXPECT_EQ(settings.themeMode(), ThemeModeCustom::dark);
    EXPECT_EQ(settings.vfsCacheMode(), VFSCacheMode::full);
    EXPECT_FALSE(settings.versionCheckedThisRun());

    // Only the two first-run keys were written.
    const auto onDisk = store();
    EXPECT_EQ(onDisk->keys().size(), 2);
    EXPECT_EQ(onDisk->getBool(QStringLiteral("isFirstRun")), false);
    EXPECT_EQ(onDisk->getBool(QStringLiteral("hideFilesStartingWithDot")), true);

    // A second object plays the next start of the application. Dot files stay hidden because the
    // stored true is found; with the key missing, a run that isn't the first would show them.
    AppSettings later;
    later.loadAppSettings(store());
    EXPECT_FALSE(later.isFirstRun());
    EXPECT_TRUE(later.hideFilesStartingWithDot());
}

// The default for hideFilesStartingWithDot depends on the run. A first run gets true, but a file
// that has isFirstRun false and no dot-file key gets false, and that false is written back so that
// later loads find it.
TEST_F(AppSettingsTest, OlderInstallationKeepsShowingDotFiles)
{
    store()->setBool(QStringLiteral("isFirstRun"), false);
    AppSettings settings;
    settings.loadAppSettings(store());
    EXPECT_FALSE(settings.isFirstRun());
    EXPECT_FALSE(settings.hideFilesStartingWithDot());
    EXPECT_EQ(store()->getBool(QStringLiteral("hideFilesStartingWithDot")), false);
}

// Each stored value differs from what a missing key would give, so a getter that fell back to its
// default would fail. This holds for hideFilesStartingWithDot too: with isFirstRun false its
// fallback is false, and the file says true.
TEST_F(AppSettingsTest, LaterRunReadsEveryStoredValue)
{
    {
        auto s = store();
        s->setString(QStringLiteral("fileListMode"), QStringLiteral("compact_list"));
        s->setBool(QStringLiteral("versionCheckEnabled"), false);
        s->setBool(QStringLiteral("errorReportingEnabled"), false);
        s->setBool(QStringLiteral("debugLogsEnabled"), true);
        s->setString(QStringLiteral("customUserAgent"), QStringLiteral("agent"));
        s->setBool(QStringLiteral("isFirstRun"), false);
        s->setBool(QStringLiteral("hideFilesStartingWithDot"), true);
        s->setBool(QStringLiteral("showImagesThumbnail"), false);
        s->setBool(QStringLiteral("showVideosThumbnail"), false);
        s->setBool(QStringLiteral("blurOnLoading"), false);
        s->setBool(QStringLiteral("dateFormatIsLong"), false);
        s->setBool(QStringLiteral("launchAppAtStartup"), true);
        s->setBool(QStringLiteral("showNativeAndroidFilePicker"), true);
        s->setBool(QStringLiteral("startSyncAfterAppStarts"), false);
        s->setBool(QStringLiteral("mountAfterAppStarts"), true);
        s->setBool(QStringLiteral("useNetworkMount"), true);
        s->setBool(QStringLiteral("documentsProviderEnabled"), false);
        s->setString(QStringLiteral("customSSLCertificateAuthority"), QStringLiteral("PEM"));
        s->setBool(QStringLiteral("useSecureStorage"), false);
        s->setBool(QStringLiteral("useSecureStoragePromptDisplayed"), true);
        s->setString(QStringLiteral("themeMode"), QStringLiteral("black"));
        s->setString(QStringLiteral("vfsCacheMode"), QStringLiteral("writes"));
    }
    AppSettings settings;
    settings.loadAppSettings(store());
    EXPECT_EQ(settings.fileListMode(), FileListMode::compact_list);
    EXPECT_FALSE(settings.versionCheckEnabled());
    EXPECT_FALSE(settings.errorReportingEnabled());
    EXPECT_TRUE(settings.debugLogsEnabled());
    EXPECT_EQ(settings.customUserAgent(), QStringLiteral("agent"));
    EXPECT_FALSE(settings.isFirstRun());
    EXPECT_TRUE(settings.hideFilesStartingWithDot());
    EXPECT_FALSE(settings.showImagesThumbnail());
    EXPECT_FALSE(settings.showVideosThumbnail());
    EXPECT_FALSE(settings.blurOnLoading());
    EXPECT_FALSE(settings.dateFormatIsLong());
    EXPECT_TRUE(settings.launchAppAtStartup()); // no start-at-login service: the stored key
    EXPECT_TRUE(settings.showNativeAndroidFilePicker());
    EXPECT_FALSE(settings.startSyncAfterAppStarts());
    EXPECT_TRUE(settings.mountAfterAppStarts());
    EXPECT_TRUE(settings.useNetworkMount());
    // Comparing an optional with false fails when the optional is empty, so this proves that the
    // stored false was read and not just that nothing is set.
    EXPECT_EQ(settings.documentsProviderEnabled(), false);
    EXPECT_EQ(settings.customSSLCertificateAuthority(), QStringLiteral("PEM"));
    EXPECT_EQ(settings.useSecureStorage(), false);
    // The load also passes the stored choice on to the process-wide flag, by which
    // SecureSettingsStore picks where secure values are kept.
    EXPECT_EQ(useSecureStorageFlag(), false);
    EXPECT_EQ(settings.useSecureStoragePromptDisplayed(), true);
    EXPECT_EQ(settings.themeMode(), ThemeModeCustom::black);
    EXPECT_EQ(settings.vfsCacheMode(), VFSCacheMode::writes);
}

// Names are matched with their case, so "Dark" is unknown and the load throws at themeMode. Fields
// read before that point keep their stored values, here grid and false. themeMode stays at dark,
// and vfsCacheMode, which comes later, stays at full although the file says off. Changing the
// order in which the load reads its keys would change this result.
TEST_F(AppSettingsTest, UnknownStoredNameStopsTheLoadWithLaterDefaults)
{
    {
        auto s = store();
        s->setString(QStringLiteral("fileListMode"), QStringLiteral("grid"));
        s->setBool(QStringLiteral("showImagesThumbnail"), false);
        s->setString(QStringLiteral("themeMode"), QStringLiteral("Dark"));
        s->setString(QStringLiteral("vfsCacheMode"), QStringLiteral("off"));
    }
    AppSettings settings;
    QSignalSpy changed(&settings, &AppSettings::changed);
    EXPECT_THROW(settings.loadAppSettings(store()), UnknownEnumNameError);
    EXPECT_EQ(settings.fileListMode(), FileListMode::grid);
    EXPECT_FALSE(settings.showImagesThumbnail());
    EXPECT_EQ(settings.themeMode(), ThemeModeCustom::dark);
    EXPECT_EQ(settings.vfsCacheMode(), VFSCacheMode::full);
    // An aborted load must not announce itself, or listeners would read an object that is half
    // filled.
    EXPECT_EQ(changed.count(), 0);
    // The failed load counts as the one load, so this call throws PreferencesError and not
    // UnknownEnumNameError again. A retry needs a new AppSettings object.
    EXPECT_THROW(settings.loadAppSettings(store()), PreferencesError); // loaded once only
}

TEST_F(AppSettingsTest, SettersWriteThenNotify)
{
    AppSettings settings;
    settings.loadAppSettings(store());
    // Attached after the load so that the load's own signal isn't counted; the six setters below
    // then give exactly 6.
    QSignalSpy changed(&settings, &AppSettings::changed);

    settings.setFileListMode(FileListMode::grid);
    settings.setThemeMode(ThemeModeCustom::light);
    settings.setVfsCacheMode(VFSCacheMode::minimal);
    settings.setCustomUserAgent(QStringLiteral("ua"));
    settings.setShowVideosThumbnail(false);
    settings.setDocumentsProviderEnabled(true);
    EXPECT_EQ(changed.count(), 6);

    // These three store the key without notifying.
    settings.setDebugLogsEnabled(true);
    settings.setVersionCheckEnabled(false);
    settings.setErrorReportingEnabled(false);
    EXPECT_EQ(changed.count(), 6);
    EXPECT_TRUE(settings.debugLogsEnabled());

    const auto s = store();
    // Enums are saved by name and not by number. Changing the text of a member would therefore
    // make files saved earlier fail to load with an unknown name.
    EXPECT_EQ(s->getString(QStringLiteral("fileListMode")), QStringLiteral("grid"));
    EXPECT_EQ(s->getString(QStringLiteral("themeMode")), QStringLiteral("light"));
    EXPECT_EQ(s->getString(QStringLiteral("vfsCacheMode")), QStringLiteral("minimal"));
    EXPECT_EQ(s->getString(QStringLiteral("customUserAgent")), QStringLiteral("ua"));
    EXPECT_EQ(s->getBool(QStringLiteral("showVideosThumbnail")), false);
    EXPECT_EQ(s->getBool(QStringLiteral("documentsProviderEnabled")), true);
    EXPECT_EQ(s->getBool(QStringLiteral("debugLogsEnabled")), true);
    EXPECT_EQ(s->getBool(QStringLiteral("versionCheckEnabled")), false);

    // Setting std::nullopt removes the key, so the next load finds the setting absent rather than
    // present with an empty text.
    settings.setCustomUserAgent(std::nullopt);
    EXPECT_FALSE(store()->contains(QStringLiteral("customUserAgent")));
    EXPECT_EQ(settings.customUserAgent(), std::nullopt);
}

TEST_F(AppSettingsTest, InsecureModeSwitchesTheFlagAndIsStored)
{
    AppSettings settings;
    settings.loadAppSettings(store());
    // One call turns the process-wide flag off, saves that choice and records that the prompt was
    // displayed, so the next load comes up in the same mode.
    settings.useInsecureMode();
    EXPECT_EQ(useSecureStorageFlag(), false);
    EXPECT_EQ(store()->getBool(QStringLiteral("useSecureStorage")), false);
    EXPECT_EQ(store()->getBool(QStringLiteral("useSecureStoragePromptDisplayed")), true);

    // Clearing the choice has to reset the flag along with the key. If the two went apart, this
    // run and the next would keep secure values in different places.
    settings.setUseSecureStorage(std::nullopt);
    EXPECT_EQ(useSecureStorageFlag(), std::nullopt);
    EXPECT_FALSE(store()->contains(QStringLiteral("useSecureStorage")));
}

TEST_F(AppSettingsTest, FailedWriteKeepsTheField)
{
    AppSettings settings;
    // Uses a folder of its own instead of m_path, because the test replaces the parent folder of
    // the preferences file.
    const QString folder = test::makeTempDir();
    const QString path = folder + QStringLiteral("/p/shared_preferences.json");
    settings.loadAppSettings(PreferencesStore::open(path));
    // The load has written the first-run keys by now, so folder p exists and can be removed. A
    // plain file then takes its name, and the next save has no folder to write into.
    ASSERT_TRUE(QDir(folder + QStringLiteral("/p")).removeRecursively());
    test::writeFile(folder + QStringLiteral("/p"), "blocks the folder");
    QSignalSpy changed(&settings, &AppSettings::changed);
    // The save comes before the field and the signal. When it throws, themeMode still gives dark
    // and changed isn't emitted, so memory and listeners don't run ahead of the disk.
    EXPECT_THROW(settings.setThemeMode(ThemeModeCustom::light), PreferencesError);
    EXPECT_EQ(settings.themeMode(), ThemeModeCustom::dark);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AppSettingsTest, StartAtLoginServiceWinsOverTheStoredKey)
{
    // The key and the service disagree on purpose: false in the file, true in the service. The
    // load must report true.
    store()->setBool(QStringLiteral("launchAppAtStartup"), false);
    auto service = std::make_shared<FakeStartAtLogin>();
    service->enabled = true;
    AppSettings settings;
    // Has to come before the load, which asks the service for the current state.
    settings.setStartAtLoginService(service);
    settings.loadAppSettings(store());
    EXPECT_TRUE(settings.launchAppAtStartup());

    settings.setLaunchAppAtStartup(false);
    EXPECT_EQ(service->setCalls, 1);
    EXPECT_FALSE(service->enabled);
    EXPECT_EQ(store()->getBool(QStringLiteral("launchAppAtStartup")), false);

    // When the service cannot set up the registration, nothing is written.
    service->failing = true;
    // The service is asked before the key is saved, so its exception leaves both the file and the
    // field at false.
    EXPECT_THROW(settings.setLaunchAppAtStartup(true), std::runtime_error);
    EXPECT_EQ(store()->getBool(QStringLiteral("launchAppAtStartup")), false);
    EXPECT_FALSE(settings.launchAppAtStartup());

    // The service still fails here, so isEnabled throws during the load. The load swallows that
    // exception and takes the stored key, which was just set to true.
    AppSettings fallback;
    fallback.setStartAtLoginService(service);
    store()->setBool(QStringLiteral("launchAppAtStartup"), true);
    fallback.loadAppSettings(store());
    EXPECT_TRUE(fallback.launchAppAtStartup());
}

TEST_F(AppSettingsTest, AppLockSettingsLoadFromTheSecureStore)
{
    // Written straight to the backend, because the PIN setter would store a hash. The load hands
    // back the stored text unchanged, so appLockPin gives 1234 here.
    m_backend->write(QStringLiteral("appLockEnabled"), QStringLiteral("yes"));
    m_backend->write(QStringLiteral("appLockPin"), QStringLiteral("1234"));
    AppSettings settings;
    settings.loadAppSettings(store());
    QSignalSpy changed(&settings, &AppSettings::changed);
    // The answer of the callback ends up in biometricsAvailable.
    awaitFuture(settings.loadEncryptedSettings([] { return true; }));
    EXPECT_EQ(settings.appLockEnabled(), false); // any text but "true"
    EXPECT_EQ(settings.appLockPin(), QStringLiteral("1234"));
    // A missing key gives std::nullopt, while text that isn't recognised, such as the yes above,
    // gives false.
    EXPECT_EQ(settings.appLockBiometricEnabled(), std::nullopt);
    EXPECT_TRUE(settings.biometricsAvailable());
    // Unlike loadAppSettings, this load doesn't emit changed, so a caller has to wait for the
    // future to know that the values are there.
    EXPECT_EQ(changed.count(), 0);
}

// The lock stays on as long as a PIN or biometrics is left. The steps are: set a PIN and the lock
// goes on, allow biometrics, remove the PIN and the lock stays, disallow biometrics and the lock
// goes off. The count of 4 at the end matches the four awaited setter calls.
TEST_F(AppSettingsTest, AppLockSettersKeepTheLockWhileOneWayIsLeft)
{
    AppSettings settings;
    settings.loadAppSettings(store());
    QSignalSpy changed(&settings, &AppSettings::changed);

    // Gives leftForegroundAt a value first, so the check below proves that setting the PIN clears
    // it and doesn't pass on a field that was empty anyway.
    settings.setLeftForegroundAt(QDateTime::currentDateTime());
    awaitFuture(settings.setAppLockPin(QStringLiteral("2468")));
    EXPECT_EQ(settings.appLockEnabled(), true);
    EXPECT_TRUE(settings.lastUnlockCheckAt().has_value());
    EXPECT_FALSE(settings.leftForegroundAt().has_value());
    // Only a salted hash of the PIN is stored, and it verifies.
    const QString storedPin = m_backend->values().value(QStringLiteral("appLockPin"));
    EXPECT_FALSE(storedPin.contains(QStringLiteral("2468")));
    EXPECT_TRUE(verifyAppLockPin(QStringLiteral("2468"), storedPin));
    EXPECT_FALSE(verifyAppLockPin(QStringLiteral("2469"), storedPin));
    EXPECT_EQ(m_backend->values().value(QStringLiteral("appLockEnabled")), QStringLiteral("true"));

    awaitFuture(settings.setAppLockBiometricEnabled(true));
    EXPECT_EQ(m_backend->values().value(QStringLiteral("appLockBiometricEnabled")), QStringLiteral("true"));

    // Removing the PIN keeps the lock: biometrics are still allowed.
    awaitFuture(settings.setAppLockPin(std::nullopt));
    EXPECT_EQ(settings.appLockPin(), std::nullopt);
    EXPECT_EQ(settings.appLockEnabled(), true);
    EXPECT_TRUE(m_backend->values().contains(QStringLiteral("appLockEnabled")));
    EXPECT_FALSE(m_backend->values().contains(QStringLiteral("appLockPin")));

    // Removing the last way switches the lock off.
    awaitFuture(settings.setAppLockBiometricEnabled(false));
    EXPECT_EQ(settings.appLockEnabled(), std::nullopt);
    EXPECT_FALSE(settings.lastUnlockCheckAt().has_value());
    // Switching off deletes the keys instead of writing false, so a later load of the encrypted
    // settings finds no trace of the lock.
    EXPECT_TRUE(m_backend->values().isEmpty());
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(AppSettingsTest, AppLockSetterFailureReachesTheCallerAndKeepsTheFields)
{
    AppSettings settings;
    settings.loadAppSettings(store());
    m_backend->setFailing(true);
    // The call and the wait are both inside EXPECT_THROW, so it doesn't matter which of them
    // raises the error. The fields must stay empty, or the application would lock with a PIN that
    // was not stored.
    EXPECT_THROW(awaitFuture(settings.setAppLockPin(QStringLiteral("1111"))), SecureStorageError);
    EXPECT_EQ(settings.appLockPin(), std::nullopt);
    EXPECT_EQ(settings.appLockEnabled(), std::nullopt);
}
