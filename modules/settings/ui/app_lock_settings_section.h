#pragma once

#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsSwitchRow;

// "Lock": the app lock's PIN and, where the desktop offers one, its own lock screen.
class AppLockSettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit AppLockSettingsSection(const SettingsContext &context, QWidget *parent = nullptr);

    void setPinLock(bool on);
    void setNativeLock(bool on);

private:
    void refresh();

    SettingsContext m_context;
    SettingsSwitchRow *m_pin;
    SettingsSwitchRow *m_native;
};

} // namespace halvane
