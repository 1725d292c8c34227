/*
 * Builds the system rows for startup launch, the sync process, secure mode and a custom
 * certificate, and carries out what they ask. refresh() copies the settings into the rows, once at
 * construction and again on each AppSettings::changed, so handlers write to the settings and leave
 * the rows alone. Errors thrown by the startup and certificate changes are caught and shown as
 * toasts. The certificate path runs from a confirm dialog through a file picker to
 * importCertificateFrom(), or from the same dialog straight to a reset.
 */
#include "settings/ui/app_system_settings_section.h"

#include "core/settings/app_settings.h"
#include "settings/certificate_import.h"
#include "settings/secure_mode.h"
#include "settings/ui/settings_rows.h"
#include "settings/while_alive.h"

#include <QFile>
#include <QPointer>
#include <QVBoxLayout>

namespace halvane {

AppSystemSettingsSection::AppSystemSettingsSection(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_launch(new SettingsSwitchRow(QStringLiteral("Launch app at startup"), this))
    , m_sync(new SettingsSwitchRow(QStringLiteral("Sync process enabled"), this))
    , m_secure(new SettingsSwitchRow(QStringLiteral("Enable secure mode"), this))
    , m_certificate(new SettingsActionRow(QStringLiteral("Trust SSL certificate (PEM)"), {}, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("System"), this));
    for (QWidget *row : std::initializer_list<QWidget *> { m_launch, m_sync, m_secure, m_certificate })
        layout->addWidget(row);
    // The sync switch starts and stops the sync scheduler: shown only where one exists.
    m_sync->setVisible(bool(m_context.setSyncProcess));
    AppSettings *settings = m_context.settings;
    m_launch->setHandler([this, settings](bool on) {
        // Exceptions must not escape into Qt's event loop, so a failed change ends as a toast.
        try {
            settings->setLaunchAppAtStartup(on);
        } catch (const std::exception &error) {
            m_context.dialogs->errorToast(this, QString::fromUtf8(error.what()));
        }
    });
    m_sync->setHandler([this, settings](bool on) {
        // The choice is stored first, then the scheduler is told; where there is no scheduler only
        // the stored value changes.
        settings->setStartSyncAfterAppStarts(on);
        if (m_context.setSyncProcess)
            m_context.setSyncProcess(on);
    });
    // The switch works as a button: its value is ignored, because refresh() sets it back to off
    // each time.
    m_secure->setHandler([this](bool) { enableSecureModeNow(); });
    m_certificate->setAction([this] { importCertificate(); });
    m_certificate->addHelpButton(QStringLiteral("SSL certificate help"), [this] { showCertificateHelp(); });
    connect(settings, &AppSettings::changed, this, &AppSystemSettingsSection::refresh);
    refresh();
}

void AppSystemSettingsSection::refresh()
{
    const AppSettings &settings = *m_context.settings;
    m_launch->setChecked(settings.launchAppAtStartup());
    const bool sync = settings.startSyncAfterAppStarts();
    m_sync->setChecked(sync);
    m_sync->setTitle(sync ? QStringLiteral("Sync process enabled") : QStringLiteral("Sync process disabled"));
    // Only an explicit false shows the row; enableSecureMode() clears the setting on success, so
    // the next refresh() hides it.
    m_secure->setVisible(settings.useSecureStorage() == false);
    m_secure->setChecked(false);
    // With no subtitle to give, the row gets an empty one, which replaces text left from an
    // earlier certificate.
    m_certificate->setSubtitle(
        certificateSubtitle(settings.customSSLCertificateAuthority()).value_or(QString()));
}

void AppSystemSettingsSection::enableSecureModeNow()
{
    SettingsDialogs *dialogs = m_context.dialogs;
    // Copying the secrets can outlast the page, so the toast goes through the dialogs object with
    // a guarded pointer, which is null if this section was destroyed meanwhile.
    QPointer<QWidget> self(this);
    enableSecureMode(*m_context.settings).then(uiContext(), [dialogs, self](bool passed) {
        if (passed)
            dialogs->warningToast(self, QStringLiteral("App restart is required"), 10000);
        else
            dialogs->errorToast(self, QStringLiteral("Failed to enable secure mode"));
    });
}

void AppSystemSettingsSection::importCertificate()
{
    m_context.dialogs->confirm(this,
        { QStringLiteral("Import X509 certificate"),
            QStringLiteral(
                "This will trust any HTTPS endpoint which uses this certificate directly or is signed by "
                "this certificate (in case of Root CA).\n\nIn order for all app functionality (at least "
                "Sync, Mount and Rclone back-ends) to utilize certificate app needs to be restarted after "
                "successful import.\n\nKnown issue: Only endpoints using this certificate will be fully "
                "functional. Your other endpoints with valid SSL trusted certificates might not work "
                "properly. We will fix that so we support trusted certificate and custom CA "
                "simultaneously."),
            QStringLiteral("Import"), QStringLiteral("Reset") },
        [this](const std::optional<bool> &answer) {
            // Three answers are told apart: true starts the import, false resets the authority,
            // and none changes nothing.
            if (!answer)
                return;
            if (*answer) {
                m_context.dialogs->pickFile(this, QStringLiteral("Import X509 certificate"),
                    [this](const std::optional<QString> &path) {
                        // No path means no file was picked, and the current certificate stays.
                        if (path)
                            importCertificateFrom(*path);
                    });
                // Without this return an import would go on into the reset below.
                return;
            }
            try {
                resetCertificateAuthority(*m_context.settings, m_context.rcloneCertPath);
            } catch (const std::exception &error) {
                m_context.dialogs->errorToast(this, QString::fromUtf8(error.what()));
            }
        });
}

void AppSystemSettingsSection::importCertificateFrom(const QString &path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw CertificateImportError(
                ("Loading certificate has failed: " + file.errorString()).toStdString());
        // The import gets the file's raw bytes and the same rclone certificate path that the reset
        // takes. An error thrown in here ends in the same catch as a file that cannot be opened.
        importCertificateAuthority(*m_context.settings, file.readAll(), m_context.rcloneCertPath);
    } catch (const std::exception &error) {
        m_context.dialogs->errorToast(this, QString::fromUtf8(error.what()));
    }
}

void AppSystemSettingsSection::showCertificateHelp()
{
    // No answer handler is passed: the dialog only informs and changes no setting.
    m_context.dialogs->confirm(this,
        { QStringLiteral("SSL certificate"),
            QStringLiteral(
                "On iOS certificate shouldn't have longer than 397 days validity - "
                "<a "
                "href=\"https://support.apple.com/en-us/102028\">https://support.apple.com/en-us/102028</a>"
                "<br><br>An example guide how to generate self-signed certificate: "
                "<a href=\"https://halvane.app/docs/self-signed-certificate\">"
                "https://halvane.app/docs/self-signed-certificate</a><br><br>If you have troubles setting up "
                "certificate or some functionality doesn't work as expected please contact support."),
            QStringLiteral("Close"), {}, true });
}

} // namespace halvane
