/*
 * Edits application-wide settings: the update check, error reports, debug logs and the user agent.
 * The three switches are drawn from copies kept in the section, so their handlers write the
 * setting, update the copy and then call refresh(). The user agent has no copy; it is read from
 * AppSettings at each refresh, and the changed signal brings a new value into the row. Two actions
 * can ask first: switching error reports off, and editing the user agent on a hosted profile.
 */
#include "settings/ui/diagnostics_settings_section.h"

#include "core/logging/log_level.h"
#include "core/logging/logger.h"
#include "core/network/client_identity.h"
#include "core/resources/translation_loader.h"
#include "core/settings/app_settings.h"
#include "settings/ui/settings_rows.h"
#include "shell/ui/window/svg_icon.h"

#include <QVBoxLayout>

namespace halvane {

// Takes the starting values of the three flags from the settings. Later changes to these flags
// made elsewhere do not reach the copies, even though the changed signal redraws the rows.
DiagnosticsSettingsSection::DiagnosticsSettingsSection(
    const SettingsContext &context, bool hostedProfile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_hostedProfile(hostedProfile)
    , m_versionCheck(context.settings->versionCheckEnabled())
    , m_errorReporting(context.settings->errorReportingEnabled())
    , m_debugLogs(context.settings->debugLogsEnabled())
    , m_versionRow(new SettingsSwitchRow(QStringLiteral("Check new version"), this))
    , m_errorRow(new SettingsSwitchRow(QStringLiteral("Error reporting"), this))
    , m_debugRow(new SettingsSwitchRow(QStringLiteral("Debug logs"), this))
    , m_agentRow(new SettingsActionRow(QStringLiteral("Custom user agent"), {}, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Misc"), this));
    for (QWidget *row : std::initializer_list<QWidget *> { m_versionRow, m_errorRow, m_debugRow, m_agentRow })
        layout->addWidget(row);
    AppSettings *settings = m_context.settings;
    m_versionRow->setHandler([this, settings](bool on) {
        settings->setVersionCheckEnabled(on);
        // The copy has to be set before refresh(), which draws the switch from it and not from the
        // settings.
        m_versionCheck = on;
        refresh();
    });
    m_errorRow->setHandler([this, settings](bool on) {
        // Shared by the direct path and the dialog path. It captures by value because the dialog
        // callback keeps its own copy, which may run after this handler has returned.
        const auto apply = [this, settings, on] {
            settings->setErrorReportingEnabled(on);
            m_errorReporting = on;
            refresh();
        };
        // Switching on takes effect without a question; only switching off has to be confirmed.
        if (on) {
            apply();
            return;
        }
        m_context.dialogs->confirm(this,
            { QStringLiteral("Are you sure?"),
                QStringLiteral("Error reports are extremely useful for us to monitor issues with the app and "
                               "allow us to release new updates with a greater confidence.\n\nWe would "
                               "appreciate if you keep it enabled. Thanks!"),
                QStringLiteral("Disable anyway"), QStringLiteral("Cancel"), false, true },
            [apply](const std::optional<bool> &answer) {
                // "Cancel" and a missing answer both leave the setting and the copy as they were.
                if (answer == true)
                    apply();
            });
    });
    m_debugRow->setHandler([this, settings](bool on) {
        settings->setDebugLogsEnabled(on);
        m_debugLogs = on;
        // Changes the level of the running root logger together with the stored flag: Finest while
        // on, Info while off.
        Logger::root().setLevel(on ? LogLevel::Finest : LogLevel::Info);
        refresh();
    });
    m_agentRow->setAction([this] { editUserAgent(); });
    // Needed for the user agent row: askUserAgent() only writes to the settings and does not call
    // refresh() itself.
    connect(settings, &AppSettings::changed, this, &DiagnosticsSettingsSection::refresh);
    refresh();
}

// Redraws everything from two sources, the flag copies and the live user agent. It writes no
// setting, so it can be called at any time once the rows exist.
void DiagnosticsSettingsSection::refresh()
{
    m_versionRow->setChecked(m_versionCheck);
    m_versionRow->setSubtitle(m_versionCheck
            ? QStringLiteral("We will notify you once a new version is available")
            : QStringLiteral("Disabled. You won't be notified in case we release new "
                             "features, bugfixes or important security updates."));
    m_errorRow->setChecked(m_errorReporting);
    m_errorRow->setSubtitle(m_errorReporting
            ? QStringLiteral("Allow sending anonymized error reports back to us")
            : QStringLiteral("Disabled, we won't be able to fix issues based on application error insights"));
    m_debugRow->setChecked(m_debugLogs);
    m_debugRow->setSubtitle(m_debugLogs
            ? QStringLiteral("Logs will contain more info and be more specific")
            : QStringLiteral("Disabled. Enable only if detailed output is required to debug "
                             "the issue"));
    // Without a custom value the row shows the built-in identity string.
    m_agentRow->setSubtitle(m_context.settings->customUserAgent().value_or(clientIdentityString()));
    // The update check and error reports show a warning colour while off.
    const QColor warning(0xe8, 0x89, 0x1c);
    // A default-constructed QColor is invalid, which stands for "no special colour" while the
    // option is on.
    m_versionRow->setIcon(svgIcon(QStringLiteral("refresh"), m_versionCheck ? QColor() : warning));
    m_errorRow->setIcon(svgIcon(QStringLiteral("error"), m_errorReporting ? QColor() : warning));
    m_debugRow->setIcon(svgIcon(QStringLiteral("files")));
    m_agentRow->setIcon(svgIcon(QStringLiteral("session")));
}

// On a hosted profile the user first has to accept that the value will not apply to that profile's
// own endpoint. Other profiles go straight to the text dialog.
void DiagnosticsSettingsSection::editUserAgent()
{
    if (!m_hostedProfile) {
        askUserAgent();
        return;
    }
    m_context.dialogs->confirm(this,
        { QStringLiteral("User agent"),
            QStringLiteral(
                "Although you can set a custom user agent globally, it will only apply to external "
                "S3 and Rclone endpoints."),
            QStringLiteral("I understand"), QStringLiteral("Cancel") },
        [this](const std::optional<bool> &answer) {
            if (answer == true)
                askUserAgent();
        });
}

void DiagnosticsSettingsSection::askUserAgent()
{
    // The callbacks below capture this pointer instead of the section, since they only write to
    // the settings.
    AppSettings *settings = m_context.settings;
    SettingsDialogs::TextField field;
    field.title = QStringLiteral("Set user agent");
    // The field starts empty when no custom value is stored; the built-in string is not offered as
    // text to edit.
    field.initial = settings->customUserAgent().value_or(QString());
    field.buttons = { QStringLiteral("Set default"), QStringLiteral("Save") };
    field.validate = [](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return TranslationLoader::instance().translate(QStringLiteral("field_cannot_be_empty"));
        return std::nullopt;
    };
    // "Set default" is carried out here: storing nullopt removes the custom value, and the row
    // falls back to clientIdentityString(). The result handler below does nothing for this button.
    field.onButton = [settings](const QString &, QString &text) {
        text.clear();
        settings->setCustomUserAgent(std::nullopt);
        return true;
    };
    m_context.dialogs->askText(
        this, field, [settings](const std::optional<SettingsDialogs::TextResult> &answer) {
            // The label must match the one in field.buttons exactly. No answer and "Set default"
            // both pass without writing.
            if (answer && answer->button == QLatin1String("Save"))
                settings->setCustomUserAgent(answer->text);
        });
}

} // namespace halvane
