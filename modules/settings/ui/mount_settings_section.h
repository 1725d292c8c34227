#pragma once

#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsActionRow;
class SettingsSwitchRow;

// "Mount": the application-wide mount preferences and the mount commands.
class MountSettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit MountSettingsSection(const SettingsContext &context, QWidget *parent = nullptr);

    void chooseCacheMode();

private:
    void refresh();

    SettingsContext m_context;
    SettingsSwitchRow *m_afterStart;
    SettingsActionRow *m_cacheMode;
};

} // namespace halvane
