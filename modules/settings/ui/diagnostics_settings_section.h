#pragma once

#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsActionRow;
class SettingsSwitchRow;

// "Misc": the update check, error reporting, debug logs and the custom user agent.
class DiagnosticsSettingsSection : public QWidget
{
    Q_OBJECT
public:
    DiagnosticsSettingsSection(const SettingsContext &context, bool hostedProfile, QWidget *parent = nullptr);

    void editUserAgent();

private:
    void askUserAgent();
    void refresh();

    SettingsContext m_context;
    bool m_hostedProfile;
    // Copies taken when the section is first shown.
    bool m_versionCheck;
    bool m_errorReporting;
    bool m_debugLogs;
    SettingsSwitchRow *m_versionRow;
    SettingsSwitchRow *m_errorRow;
    SettingsSwitchRow *m_debugRow;
    SettingsActionRow *m_agentRow;
};

} // namespace halvane
