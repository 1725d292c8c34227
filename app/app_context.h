#pragma once

#include "core/app_config.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace halvane {

class AppSettings;
class PreferencesStore;
class RootWindow;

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
    std::unique_ptr<RootWindow> rootWindow;
};

} // namespace halvane
