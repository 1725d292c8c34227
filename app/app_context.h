#pragma once

#include "core/resources/app_config.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace halvane {

class AppLock;
class AppSettings;
class DelayedJobs;
class DesktopShell;
class LifecycleObserver;
class LifecycleObserverBinding;
class NotificationService;
class PreferencesStore;
class ProfileController;
class ReleaseInfoBox;
class RootWindow;
class SingleInstance;
class TransferManager;
class UpdateNotice;
class UpdateNoticeOverlay;

// What start-up builds and leaves behind for the rest of the run.
struct AppContext
{
    QStringList commandLineArguments;
    std::shared_ptr<PreferencesStore> preferences;
    AppSettings *settings = nullptr;
    std::optional<QString> appVersion;
    BootstrapConfig bootstrapConfig;
    bool isBackgroundInstance = false;
    bool notificationsAvailable = false;
    // Failures of guarded steps that the user should see once the window is up.
    QStringList startupProblems;
    // Set by main before start-up: the listening side of the one-instance socket.
    SingleInstance *singleInstance = nullptr;
    std::unique_ptr<ProfileController> profiles;
    std::unique_ptr<DelayedJobs> delayedJobs;
    std::shared_ptr<ReleaseInfoBox> releaseInfoBox;
    std::unique_ptr<UpdateNotice> updateNotice;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<TransferManager> transfers;
    std::unique_ptr<RootWindow> rootWindow;
    std::unique_ptr<AppLock> appLock;
    std::unique_ptr<DesktopShell> desktopShell;
    std::unique_ptr<LifecycleObserver> lifecycle;
    std::unique_ptr<LifecycleObserverBinding> lifecycleBinding;
    std::unique_ptr<UpdateNoticeOverlay> updateNoticeOverlay;

    AppContext();
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;
};

} // namespace halvane
