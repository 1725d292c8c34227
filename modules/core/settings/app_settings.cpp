/*
 * Keeps the application's settings in memory, guarded by a mutex, and mirrors changes to
 * persistent storage. loadAppSettings() must run once before a setter that saves to the
 * preferences is used; it takes the store and fills the values with what is saved or a default.
 * Such setters write the store first, then memory, and mostly announce the change. The app lock
 * values take another path: workers read and write them in secure storage, and a continuation on
 * this object's thread copies the outcome into memory.
 */
#include "core/settings/app_settings.h"

#include "core/applock/app_lock_pin_hash.h"

#include "core/desktop/start_at_login_service.h"
#include "core/logging/logger.h"
#include "core/settings/preferences_store.h"
#include "core/settings/stored_bool.h"
#include "core/settings/use_secure_storage_flag.h"

#include <QPromise>
#include <QtConcurrent>

#include <atomic>
#include <exception>

namespace halvane {

namespace {

Logger &instanceLogger()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Holds no ownership. It is atomic because instance() may be called from any thread.
std::atomic<AppSettings *> settingsInstance { nullptr };

// The names of the app lock entries in secure storage. Both flags are written as the text "true"
// and switched off by deleting the entry, not by writing "false".
const QString appLockEnabledKey = QStringLiteral("appLockEnabled");
const QString appLockPinKey = QStringLiteral("appLockPin");
const QString appLockBiometricKey = QStringLiteral("appLockBiometricEnabled");
const QString trueText = QStringLiteral("true");

// Runs blocking work on the thread pool; its exception reaches the future unchanged.
template <typename T, typename Work> QFuture<T> runOnWorker(Work work)
{
    return QtConcurrent::run([work = std::move(work)](QPromise<T> &promise) {
        try {
            // A QPromise<void> has no addResult(), so the void case must be separated at compile
            // time.
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise.addResult(work());
        } catch (...) {
            // A continuation that takes the plain result, as those below do, is skipped when the
            // future holds an exception. A failed worker therefore leaves the values in memory
            // untouched, and the caller finds the exception in the returned future.
            promise.setException(std::current_exception());
        }
    });
}

// Carries what a worker has read over to the object's thread, so the worker itself never touches
// m_values.
struct AppLockValues
{
    std::optional<bool> enabled;
    std::optional<QString> pin;
    std::optional<bool> biometric;
    bool biometricsAvailable = false;
};

} // namespace

AppSettings::AppSettings(QObject *parent)
    : QObject(parent)
{ }

AppSettings::~AppSettings()
{
    // A separate variable is needed because compare_exchange_strong overwrites its first argument
    // when the comparison fails.
    AppSettings *self = this;
    // Clears the pointer only if it still names this object. When B was registered after A,
    // destroying A leaves B in place.
    settingsInstance.compare_exchange_strong(self, nullptr);
}

AppSettings *AppSettings::instance()
{
    return settingsInstance.load();
}

void AppSettings::setInstance(AppSettings *settings)
{
    settingsInstance.store(settings);
}

// Has to be called before loadAppSettings(), which asks the service for the current state; without
// one the saved value is used.
void AppSettings::setStartAtLoginService(std::shared_ptr<StartAtLoginService> service)
{
    m_startAtLogin = std::move(service);
}

// The gate for access to the preferences after loading: a setter called too early ends in this
// exception before it has changed anything in memory.
PreferencesStore &AppSettings::store() const
{
    if (!m_store)
        throw PreferencesError(QStringLiteral("Settings are not loaded"));
    return *m_store;
}

void AppSettings::loadAppSettings(std::shared_ptr<PreferencesStore> preferences)
{
    // Refused before anything is touched, so the values of the first load survive a second call.
    if (m_store)
        throw PreferencesError(QStringLiteral("Settings are already loaded"));
    if (!preferences)
        throw PreferencesError(QStringLiteral("Preferences store is not open"));
    m_store = std::move(preferences);
    PreferencesStore &s = *m_store;

    // The fallback applies only when the key is absent; a saved false stays false even where the
    // fallback is true.
    const auto boolOr
        = [&s](const char *key, bool fallback) { return s.getBool(QLatin1String(key)).value_or(fallback); };

    assign(&Values::fileListMode,
        enumFromName<FileListMode>(
            s.getString(QStringLiteral("fileListMode")).value_or(QStringLiteral("list"))));
    assign(&Values::versionCheckEnabled, boolOr("versionCheckEnabled", true));
    assign(&Values::errorReportingEnabled, boolOr("errorReportingEnabled", true));
    assign(&Values::debugLogsEnabled, boolOr("debugLogsEnabled", false));
    assign(&Values::customUserAgent, s.getString(QStringLiteral("customUserAgent")));

    // Read into a local before the key is overwritten, because the dot-file default below still
    // needs the answer. On a fresh installation the key is absent, giving true, and false is
    // saved; the next start reads false.
    const bool firstRun = boolOr("isFirstRun", true);
    assign(&Values::isFirstRun, firstRun);
    s.setBool(QStringLiteral("isFirstRun"), false);

    // Installations from before this key existed stored "isFirstRun" false and keep showing
    // dot-files; new ones hide them.
    const std::optional<bool> hideDotFiles = s.getBool(QStringLiteral("hideFilesStartingWithDot"));
    if (hideDotFiles) {
        assign(&Values::hideFilesStartingWithDot, *hideDotFiles);
    } else {
        assign(&Values::hideFilesStartingWithDot, firstRun);
        // Saved at once because the default depends on the first run. Without this a new
        // installation would hide dot-files on its first start (firstRun true) and show them on
        // the second (firstRun false).
        s.setBool(QStringLiteral("hideFilesStartingWithDot"), firstRun);
    }

    assign(&Values::showImagesThumbnail, boolOr("showImagesThumbnail", true));
    assign(&Values::showVideosThumbnail, boolOr("showVideosThumbnail", true));
    assign(&Values::blurOnLoading, boolOr("blurOnLoading", true));
    assign(&Values::dateFormatIsLong, boolOr("dateFormatIsLong", true));

    try {
        // Thrown on purpose, so that a missing service and a failing query share the fallback in
        // the handler below.
        if (!m_startAtLogin)
            throw std::runtime_error("no start-at-login service");
        // The service's answer wins over the saved setting, since the login entry can be changed
        // outside the application.
        assign(&Values::launchAppAtStartup, m_startAtLogin->isEnabled());
    } catch (const std::exception &error) {
        assign(&Values::launchAppAtStartup, boolOr("launchAppAtStartup", false));
        instanceLogger().info(
            QStringLiteral("Failed to init launchAppAtStartup. ") + QString::fromUtf8(error.what()));
    }

    assign(&Values::showNativeAndroidFilePicker, boolOr("showNativeAndroidFilePicker", false));
    assign(&Values::startSyncAfterAppStarts, boolOr("startSyncAfterAppStarts", true));
    assign(&Values::mountAfterAppStarts, boolOr("mountAfterAppStarts", false));
    assign(&Values::useNetworkMount, boolOr("useNetworkMount", false));
    assign(&Values::documentsProviderEnabled, s.getBool(QStringLiteral("documentsProviderEnabled")));
    assign(
        &Values::customSSLCertificateAuthority, s.getString(QStringLiteral("customSSLCertificateAuthority")));

    // The separate flag has to follow this value; setUseSecureStorage() and fallBackForThisRun()
    // update the two together as well.
    const std::optional<bool> useSecure = s.getBool(QStringLiteral("useSecureStorage"));
    assign(&Values::useSecureStorage, useSecure);
    setUseSecureStorageFlag(useSecure);

    assign(&Values::useSecureStoragePromptDisplayed,
        s.getBool(QStringLiteral("useSecureStoragePromptDisplayed")));

    // With nothing saved there is no assignment, and the initial value of the field stands; the
    // same goes for the cache mode.
    if (const auto theme = s.getString(QStringLiteral("themeMode")))
        assign(&Values::themeMode, enumFromName<ThemeModeCustom>(*theme));
    if (const auto cacheMode = s.getString(QStringLiteral("vfsCacheMode")))
        assign(&Values::vfsCacheMode, enumFromName<VFSCacheMode>(*cacheMode));

    // Sent after the last value is in place, so a handler reads a complete set. The app lock
    // values are not part of it; they come with loadEncryptedSettings().
    Q_EMIT changed();
}

// Reads secure storage off the calling thread, as this may block. The continuation is bound to
// this object, so it runs on the object's thread, which needs a running event loop. No changed()
// is sent: callers wait for the future. The biometrics check runs on the worker too and must be
// callable there.
QFuture<void> AppSettings::loadEncryptedSettings(std::function<bool()> biometricsAvailableCheck)
{
    // Copied so that the worker does not reach through "this", which could be destroyed while the
    // work is running.
    const SecureSettingsStore secure = m_secure;
    return runOnWorker<AppLockValues>([secure, check = std::move(biometricsAvailableCheck)] {
        AppLockValues values;
        values.enabled = parseStoredBool(secure.readSecureValue(appLockEnabledKey));
        values.pin = secure.readSecureValue(appLockPinKey);
        values.biometric = parseStoredBool(secure.readSecureValue(appLockBiometricKey));
        // Calling an empty std::function would throw, so no check counts as no biometrics.
        values.biometricsAvailable = check ? check() : false;
        return values;
    }).then(this, [this](const AppLockValues &values) {
        // One lock for all four values, so a reader cannot see them half replaced between its own
        // locked reads.
        std::lock_guard lock(m_mutex);
        m_values.appLockEnabled = values.enabled;
        m_values.appLockPin = values.pin;
        m_values.appLockBiometricEnabled = values.biometric;
        m_values.biometricsAvailable = values.biometricsAvailable;
    });
}

// Getters copy under the lock: workers read them (user agent, certificate authority).
FileListMode AppSettings::fileListMode() const
{
    return read(&Values::fileListMode);
}
bool AppSettings::versionCheckEnabled() const
{
    return read(&Values::versionCheckEnabled);
}
bool AppSettings::errorReportingEnabled() const
{
    return read(&Values::errorReportingEnabled);
}
bool AppSettings::debugLogsEnabled() const
{
    return read(&Values::debugLogsEnabled);
}
std::optional<QString> AppSettings::customUserAgent() const
{
    return read(&Values::customUserAgent);
}
bool AppSettings::isFirstRun() const
{
    return read(&Values::isFirstRun);
}
bool AppSettings::hideFilesStartingWithDot() const
{
    return read(&Values::hideFilesStartingWithDot);
}
bool AppSettings::showImagesThumbnail() const
{
    return read(&Values::showImagesThumbnail);
}
bool AppSettings::showVideosThumbnail() const
{
    return read(&Values::showVideosThumbnail);
}
bool AppSettings::blurOnLoading() const
{
    return read(&Values::blurOnLoading);
}
bool AppSettings::dateFormatIsLong() const
{
    return read(&Values::dateFormatIsLong);
}
bool AppSettings::launchAppAtStartup() const
{
    return read(&Values::launchAppAtStartup);
}
bool AppSettings::showNativeAndroidFilePicker() const
{
    return read(&Values::showNativeAndroidFilePicker);
}
bool AppSettings::startSyncAfterAppStarts() const
{
    return read(&Values::startSyncAfterAppStarts);
}
bool AppSettings::mountAfterAppStarts() const
{
    return read(&Values::mountAfterAppStarts);
}
bool AppSettings::useNetworkMount() const
{
    return read(&Values::useNetworkMount);
}
// Empty means that no choice was saved, which differs from a saved false.
std::optional<bool> AppSettings::documentsProviderEnabled() const
{
    return read(&Values::documentsProviderEnabled);
}
std::optional<QString> AppSettings::customSSLCertificateAuthority() const
{
    return read(&Values::customSSLCertificateAuthority);
}
std::optional<bool> AppSettings::useSecureStorage() const
{
    return read(&Values::useSecureStorage);
}
std::optional<bool> AppSettings::useSecureStoragePromptDisplayed() const
{
    return read(&Values::useSecureStoragePromptDisplayed);
}
ThemeModeCustom AppSettings::themeMode() const
{
    return read(&Values::themeMode);
}
VFSCacheMode AppSettings::vfsCacheMode() const
{
    return read(&Values::vfsCacheMode);
}
std::optional<bool> AppSettings::appLockEnabled() const
{
    return read(&Values::appLockEnabled);
}
// For a PIN set through setAppLockPin() this is the salted hash, not the PIN, so it cannot be
// compared with typed input directly.
std::optional<QString> AppSettings::appLockPin() const
{
    return read(&Values::appLockPin);
}
std::optional<bool> AppSettings::appLockBiometricEnabled() const
{
    return read(&Values::appLockBiometricEnabled);
}
bool AppSettings::biometricsAvailable() const
{
    return read(&Values::biometricsAvailable);
}
std::optional<QDateTime> AppSettings::lastUnlockCheckAt() const
{
    return read(&Values::lastUnlockCheckAt);
}
std::optional<QDateTime> AppSettings::leftForegroundAt() const
{
    return read(&Values::leftForegroundAt);
}
bool AppSettings::versionCheckedThisRun() const
{
    return read(&Values::versionCheckedThisRun);
}

// The order matters: if the store throws, memory keeps the old value and no signal goes out. With
// notify false the value changes silently.
void AppSettings::writeBool(const QString &key, bool Values::*field, bool value, bool notify)
{
    store().setBool(key, value);
    assign(field, value);
    if (notify)
        Q_EMIT changed();
}

// No value removes the key instead of saving false, so the next start again finds the setting
// undecided.
void AppSettings::writeOptionalBool(
    const QString &key, std::optional<bool> Values::*field, std::optional<bool> value)
{
    if (value)
        store().setBool(key, *value);
    else
        store().remove(key);
    assign(field, value);
    Q_EMIT changed();
}

// Only a missing value removes the key; an empty but present text is saved as it is.
void AppSettings::writeOptionalText(
    const QString &key, std::optional<QString> Values::*field, const std::optional<QString> &value)
{
    if (value)
        store().setString(key, *value);
    else
        store().remove(key);
    assign(field, value);
    Q_EMIT changed();
}

// Saved as a name, the form that loadAppSettings() turns back with enumFromName(). The two other
// mode setters do the same.
void AppSettings::setFileListMode(FileListMode mode)
{
    store().setString(QStringLiteral("fileListMode"), enumToName(mode));
    assign(&Values::fileListMode, mode);
    Q_EMIT changed();
}

void AppSettings::setThemeMode(ThemeModeCustom mode)
{
    store().setString(QStringLiteral("themeMode"), enumToName(mode));
    assign(&Values::themeMode, mode);
    Q_EMIT changed();
}

void AppSettings::setVfsCacheMode(VFSCacheMode mode)
{
    store().setString(QStringLiteral("vfsCacheMode"), enumToName(mode));
    assign(&Values::vfsCacheMode, mode);
    Q_EMIT changed();
}

void AppSettings::setCustomUserAgent(const std::optional<QString> &userAgent)
{
    writeOptionalText(QStringLiteral("customUserAgent"), &Values::customUserAgent, userAgent);
}

void AppSettings::setCustomSSLCertificateAuthority(const std::optional<QString> &pem)
{
    writeOptionalText(
        QStringLiteral("customSSLCertificateAuthority"), &Values::customSSLCertificateAuthority, pem);
}

// This setter and the next two send no changed(), so a screen showing these values must update
// itself.
void AppSettings::setVersionCheckEnabled(bool enabled)
{
    writeBool(QStringLiteral("versionCheckEnabled"), &Values::versionCheckEnabled, enabled, false);
}

void AppSettings::setErrorReportingEnabled(bool enabled)
{
    writeBool(QStringLiteral("errorReportingEnabled"), &Values::errorReportingEnabled, enabled, false);
}

void AppSettings::setDebugLogsEnabled(bool enabled)
{
    writeBool(QStringLiteral("debugLogsEnabled"), &Values::debugLogsEnabled, enabled, false);
}

void AppSettings::setHideFilesStartingWithDot(bool hide)
{
    writeBool(QStringLiteral("hideFilesStartingWithDot"), &Values::hideFilesStartingWithDot, hide);
}

void AppSettings::setShowImagesThumbnail(bool show)
{
    writeBool(QStringLiteral("showImagesThumbnail"), &Values::showImagesThumbnail, show);
}

void AppSettings::setShowVideosThumbnail(bool show)
{
    writeBool(QStringLiteral("showVideosThumbnail"), &Values::showVideosThumbnail, show);
}

void AppSettings::setBlurOnLoading(bool blur)
{
    writeBool(QStringLiteral("blurOnLoading"), &Values::blurOnLoading, blur);
}

void AppSettings::setDateFormatIsLong(bool isLong)
{
    writeBool(QStringLiteral("dateFormatIsLong"), &Values::dateFormatIsLong, isLong);
}

void AppSettings::setShowNativeAndroidFilePicker(bool show)
{
    writeBool(QStringLiteral("showNativeAndroidFilePicker"), &Values::showNativeAndroidFilePicker, show);
}

void AppSettings::setStartSyncAfterAppStarts(bool start)
{
    writeBool(QStringLiteral("startSyncAfterAppStarts"), &Values::startSyncAfterAppStarts, start);
}

// Takes a plain bool, so after the first call the setting cannot return to undecided through this
// method.
void AppSettings::setDocumentsProviderEnabled(bool enabled)
{
    writeOptionalBool(QStringLiteral("documentsProviderEnabled"), &Values::documentsProviderEnabled, enabled);
}

void AppSettings::setMountAfterAppStarts(bool mount)
{
    writeBool(QStringLiteral("mountAfterAppStarts"), &Values::mountAfterAppStarts, mount);
}

void AppSettings::setUseNetworkMount(bool networkMount)
{
    writeBool(QStringLiteral("useNetworkMount"), &Values::useNetworkMount, networkMount);
}

void AppSettings::setLaunchAppAtStartup(bool launch)
{
    // The service is switched first: should it throw, neither the saved setting nor memory claims
    // a state that was not reached.
    if (m_startAtLogin)
        m_startAtLogin->setEnabled(launch);
    writeBool(QStringLiteral("launchAppAtStartup"), &Values::launchAppAtStartup, launch);
}

// Does not use writeOptionalBool(), because that would send changed() before the flag is updated,
// and handlers could still act on the old flag.
void AppSettings::setUseSecureStorage(std::optional<bool> useSecureStorage)
{
    if (useSecureStorage)
        store().setBool(QStringLiteral("useSecureStorage"), *useSecureStorage);
    else
        store().remove(QStringLiteral("useSecureStorage"));
    assign(&Values::useSecureStorage, useSecureStorage);
    setUseSecureStorageFlag(useSecureStorage);
    Q_EMIT changed();
}

void AppSettings::setSecureStoragePromptDisplayed(std::optional<bool> displayed)
{
    writeOptionalBool(QStringLiteral("useSecureStoragePromptDisplayed"),
        &Values::useSecureStoragePromptDisplayed, displayed);
}

// Changes memory and the flag but not the store. If true is saved, this run works with false and
// the next start reads true again.
void AppSettings::fallBackForThisRun()
{
    assign(&Values::useSecureStorage, std::optional<bool>(false));
    setUseSecureStorageFlag(false);
    Q_EMIT changed();
}

// Unlike fallBackForThisRun() this is saved and holds for later starts. Handlers are called twice,
// once per setter.
void AppSettings::useInsecureMode()
{
    setUseSecureStorage(false);
    setSecureStoragePromptDisplayed(true);
}

// Sets or, given no value, removes the PIN. Hashing and storage access run on a worker; memory
// follows only after they succeed, so getters give the old state until the future's continuation
// has run.
QFuture<void> AppSettings::setAppLockPin(const std::optional<QString> &pin)
{
    const SecureSettingsStore secure = m_secure;
    if (pin) {
        // Only a salted slow hash of the PIN is stored, so the preferences fallback never holds it.
        auto stored = std::make_shared<QString>();
        // The future carries no result, so the hash reaches the continuation through the shared
        // pointer. The continuation starts after the worker has finished, so the two never use the
        // text at the same time.
        return runOnWorker<void>([secure, pin, stored] {
            *stored = hashAppLockPin(*pin);
            // The hash is written before the enabled flag, so a failure here cannot leave a newly
            // enabled lock without a PIN.
            secure.writeSecureValue(appLockPinKey, *stored);
            secure.writeSecureValue(appLockEnabledKey, trueText);
        }).then(this, [this, stored] {
            {
                std::lock_guard lock(m_mutex);
                m_values.appLockPin = *stored;
                m_values.appLockEnabled = true;
                // Setting the PIN counts as an unlock check. The times change under the same lock
                // as the enabled flag, so they never lag behind it.
                m_values.lastUnlockCheckAt = QDateTime::currentDateTime();
                m_values.leftForegroundAt.reset();
            }
            // Sent after the inner block has released the mutex, because a directly connected
            // handler may call getters that take it again.
            Q_EMIT changed();
        });
    }
    // PIN and biometrics share one enabled flag. With biometrics true, removing the PIN keeps the
    // flag; with biometrics false or unset, the flag goes too. The decision is made once and used
    // by both worker and continuation, so storage and memory follow the same branch.
    const bool keepLock = appLockBiometricEnabled() == true;
    return runOnWorker<void>([secure, keepLock] {
        secure.deleteSecureValue(appLockPinKey);
        if (!keepLock)
            secure.deleteSecureValue(appLockEnabledKey);
    }).then(this, [this, keepLock] {
        {
            std::lock_guard lock(m_mutex);
            m_values.appLockPin.reset();
            // The time of the last check is dropped only together with the lock; while biometrics
            // keep it on, the time still counts.
            if (!keepLock) {
                m_values.appLockEnabled.reset();
                m_values.lastUnlockCheckAt.reset();
            }
        }
        Q_EMIT changed();
    });
}

// The counterpart of setAppLockPin() for biometrics, with the same order: secure storage on a
// worker, then memory, then the signal.
QFuture<void> AppSettings::setAppLockBiometricEnabled(bool enabled)
{
    const SecureSettingsStore secure = m_secure;
    if (enabled) {
        return runOnWorker<void>([secure] {
            secure.writeSecureValue(appLockBiometricKey, trueText);
            // Switching on biometrics alone is enough to enable the lock; a PIN is not required
            // here.
            secure.writeSecureValue(appLockEnabledKey, trueText);
        }).then(this, [this] {
            {
                std::lock_guard lock(m_mutex);
                m_values.appLockBiometricEnabled = true;
                m_values.appLockEnabled = true;
                m_values.lastUnlockCheckAt = QDateTime::currentDateTime();
                m_values.leftForegroundAt.reset();
            }
            Q_EMIT changed();
        });
    }
    // Any PIN held in memory keeps the shared flag. With a PIN set, switching biometrics off
    // deletes one entry; without one, it deletes both.
    const bool keepLock = appLockPin().has_value();
    return runOnWorker<void>([secure, keepLock] {
        secure.deleteSecureValue(appLockBiometricKey);
        if (!keepLock)
            secure.deleteSecureValue(appLockEnabledKey);
    }).then(this, [this, keepLock] {
        {
            std::lock_guard lock(m_mutex);
            m_values.appLockBiometricEnabled.reset();
            if (!keepLock) {
                m_values.appLockEnabled.reset();
                m_values.lastUnlockCheckAt.reset();
            }
        }
        Q_EMIT changed();
    });
}

// Held in memory only and without a signal, as is the time of leaving the foreground, so both are
// empty again after a restart.
void AppSettings::setLastUnlockCheckAt(const std::optional<QDateTime> &at)
{
    assign(&Values::lastUnlockCheckAt, at);
}

void AppSettings::setLeftForegroundAt(const std::optional<QDateTime> &at)
{
    assign(&Values::leftForegroundAt, at);
}

// Never saved, so the mark lasts no longer than the process.
void AppSettings::setVersionCheckedThisRun(bool checked)
{
    assign(&Values::versionCheckedThisRun, checked);
}

} // namespace halvane
