#pragma once

#include "core/settings/secure_settings_store.h"
#include "core/settings/shared_enums.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace halvane {

class PreferencesStore;
class StartAtLoginService;

// Every user preference, plus the app-lock state, in one change-notifying object. Loaded once
// from the preferences store (loadAppSettings) and from the store of sensitive settings
// (loadEncryptedSettings); changed only through the setters, which write the store first, so a
// failed write leaves the field as it was. Getters may be called from any thread; loading and
// setters belong to the object's thread. The storage profiles are kept by the profiles feature.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    explicit AppSettings(QObject *parent = nullptr);
    // The process's instance is cleared when it is this one.
    ~AppSettings() override;

    // The process's settings; code without access to the UI's scope reads them here.
    static AppSettings *instance();
    static void setInstance(AppSettings *settings);

    // Asked by the load and by setLaunchAppAtStartup; without one the stored key applies.
    void setStartAtLoginService(std::shared_ptr<StartAtLoginService> service);

    // Reads every preference with its default, writes "isFirstRun" false (and
    // "hideFilesStartingWithDot" when absent), then notifies once. A stored value of the wrong
    // type or an unknown enumeration name stops the load there with the later fields at their
    // defaults. Raises PreferencesError when called a second time.
    void loadAppSettings(std::shared_ptr<PreferencesStore> store);

    // Reads the app-lock settings from the store of sensitive settings on a worker thread and
    // asks the biometric check there; applies them on this object's thread without notifying.
    // Do not block on the future from this object's thread.
    QFuture<void> loadEncryptedSettings(std::function<bool()> biometricsAvailableCheck = {});

    FileListMode fileListMode() const;
    bool versionCheckEnabled() const;
    bool errorReportingEnabled() const;
    bool debugLogsEnabled() const;
    std::optional<QString> customUserAgent() const;
    bool isFirstRun() const;
    bool hideFilesStartingWithDot() const;
    bool showImagesThumbnail() const;
    bool showVideosThumbnail() const;
    bool blurOnLoading() const;
    bool dateFormatIsLong() const;
    bool launchAppAtStartup() const;
    bool showNativeAndroidFilePicker() const;
    bool startSyncAfterAppStarts() const;
    bool mountAfterAppStarts() const;
    bool useNetworkMount() const;
    // None is shown as on by the settings screen.
    std::optional<bool> documentsProviderEnabled() const;
    std::optional<QString> customSSLCertificateAuthority() const;
    std::optional<bool> useSecureStorage() const;
    std::optional<bool> useSecureStoragePromptDisplayed() const;
    ThemeModeCustom themeMode() const;
    VFSCacheMode vfsCacheMode() const;

    std::optional<bool> appLockEnabled() const;
    std::optional<QString> appLockPin() const;
    std::optional<bool> appLockBiometricEnabled() const;
    bool biometricsAvailable() const;
    std::optional<QDateTime> lastUnlockCheckAt() const;
    std::optional<QDateTime> leftForegroundAt() const;
    bool versionCheckedThisRun() const;

    // Each writes its key (raising PreferencesError on failure), updates the field and notifies,
    // unless said otherwise.
    void setFileListMode(FileListMode mode);
    void setThemeMode(ThemeModeCustom mode);
    void setVfsCacheMode(VFSCacheMode mode);
    // None removes the key.
    void setCustomUserAgent(const std::optional<QString> &userAgent);
    void setCustomSSLCertificateAuthority(const std::optional<QString> &pem);
    // These three do not notify.
    void setVersionCheckEnabled(bool enabled);
    void setErrorReportingEnabled(bool enabled);
    void setDebugLogsEnabled(bool enabled);
    void setHideFilesStartingWithDot(bool hide);
    void setShowImagesThumbnail(bool show);
    void setShowVideosThumbnail(bool show);
    void setBlurOnLoading(bool blur);
    void setDateFormatIsLong(bool isLong);
    void setShowNativeAndroidFilePicker(bool show);
    void setStartSyncAfterAppStarts(bool start);
    void setDocumentsProviderEnabled(bool enabled);
    void setMountAfterAppStarts(bool mount);
    void setUseNetworkMount(bool networkMount);
    // Registers or unregisters start at login first, then writes the key.
    void setLaunchAppAtStartup(bool launch);
    // Also sets useSecureStorageFlag(); none removes the key.
    void setUseSecureStorage(std::optional<bool> useSecureStorage);
    void setSecureStoragePromptDisplayed(std::optional<bool> displayed);
    // The secure store failed its test at this start: this run uses the preferences store
    // (useSecureStorage() reads false, so the notice shows), but nothing is written, so a later
    // start with a working store reads the profiles kept there again.
    void fallBackForThisRun();
    // The "Use insecure mode" answer: sensitive settings go to the preferences store from now on.
    void useInsecureMode();

    // App-lock setters write the store of sensitive settings on a worker thread, then update
    // the fields on this object's thread and notify. A PIN switches the lock on; none removes it
    // and, unless biometrics are allowed, switches the lock off.
    QFuture<void> setAppLockPin(const std::optional<QString> &pin);
    QFuture<void> setAppLockBiometricEnabled(bool enabled);

    // Not stored.
    void setLastUnlockCheckAt(const std::optional<QDateTime> &at);
    void setLeftForegroundAt(const std::optional<QDateTime> &at);
    void setVersionCheckedThisRun(bool checked);

Q_SIGNALS:
    void changed();

private:
    struct Values
    {
        FileListMode fileListMode = FileListMode::list;
        bool versionCheckEnabled = true;
        bool errorReportingEnabled = true;
        bool debugLogsEnabled = false;
        std::optional<QString> customUserAgent;
        bool isFirstRun = true;
        bool hideFilesStartingWithDot = true;
        bool showImagesThumbnail = true;
        bool showVideosThumbnail = true;
        bool blurOnLoading = true;
        bool dateFormatIsLong = true;
        bool launchAppAtStartup = false;
        bool showNativeAndroidFilePicker = false;
        bool startSyncAfterAppStarts = true;
        bool mountAfterAppStarts = false;
        bool useNetworkMount = false;
        std::optional<bool> documentsProviderEnabled;
        std::optional<QString> customSSLCertificateAuthority;
        std::optional<bool> useSecureStorage;
        std::optional<bool> useSecureStoragePromptDisplayed;
        ThemeModeCustom themeMode = ThemeModeCustom::dark;
        VFSCacheMode vfsCacheMode = VFSCacheMode::full;

        std::optional<bool> appLockEnabled;
        std::optional<QString> appLockPin;
        std::optional<bool> appLockBiometricEnabled;
        bool biometricsAvailable = false;
        std::optional<QDateTime> lastUnlockCheckAt;
        std::optional<QDateTime> leftForegroundAt;
        bool versionCheckedThisRun = false;
    };

    template <typename T> T read(T Values::*field) const
    {
        std::lock_guard lock(m_mutex);
        return m_values.*field;
    }
    template <typename T> void assign(T Values::*field, T value)
    {
        std::lock_guard lock(m_mutex);
        m_values.*field = std::move(value);
    }

    PreferencesStore &store() const;
    void writeBool(const QString &key, bool Values::*field, bool value, bool notify = true);
    void writeOptionalBool(const QString &key, std::optional<bool> Values::*field, std::optional<bool> value);
    void writeOptionalText(
        const QString &key, std::optional<QString> Values::*field, const std::optional<QString> &value);

    mutable std::mutex m_mutex;
    Values m_values;
    std::shared_ptr<PreferencesStore> m_store;
    std::shared_ptr<StartAtLoginService> m_startAtLogin;
    SecureSettingsStore m_secure;
};

} // namespace halvane
