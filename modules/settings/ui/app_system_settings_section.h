#pragma once

#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsActionRow;
class SettingsSwitchRow;

// "System": start at login, the sync process, secure mode and the trusted certificate.
class AppSystemSettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit AppSystemSettingsSection(const SettingsContext &context, QWidget *parent = nullptr);

    // The import dialog: "Import" picks a file, "Reset" forgets the certificate.
    void importCertificate();
    void enableSecureModeNow();

private:
    void refresh();
    void showCertificateHelp();
    void importCertificateFrom(const QString &path);

    SettingsContext m_context;
    SettingsSwitchRow *m_launch;
    SettingsSwitchRow *m_sync;
    SettingsSwitchRow *m_secure;
    SettingsActionRow *m_certificate;
};

} // namespace halvane
