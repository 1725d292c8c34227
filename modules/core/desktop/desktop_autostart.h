#pragma once

#include "core/desktop/start_at_login_service.h"

#include <QString>

namespace halvane {

// Start at login through the user's XDG autostart entry (autostart/halvane.desktop), which
// starts the executable with "/minimized".
class DesktopAutostart : public StartAtLoginService
{
public:
    // autostartDir defaults to the user's ~/.config/autostart.
    explicit DesktopAutostart(QString executablePath, QString autostartDir = {});

    QString entryPath() const;

    // An entry that the desktop's own settings switched off (Hidden or
    // X-GNOME-Autostart-enabled=false) counts as off.
    bool isEnabled() override;
    // Raises std::runtime_error when the entry cannot be written or removed.
    void setEnabled(bool enabled) override;

private:
    QString m_executablePath;
    QString m_autostartDir;
};

} // namespace halvane
