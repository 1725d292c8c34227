/*
 * Shows two switches for the app lock and carries out their changes. The settings object is the
 * source of truth: handlers write to it, and its changed signal runs refresh(), which sets the
 * switches from the stored values. Turning a lock off is written at once, while turning one on
 * first needs a new PIN or a passed system check. The result of each write goes to showFailure().
 */
#include "settings/ui/app_lock_settings_section.h"

#include "core/logging/logger.h"
#include "core/settings/app_settings.h"
#include "settings/ui/settings_rows.h"
#include "settings/while_alive.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvane {

AppLockSettingsSection::AppLockSettingsSection(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_pin(new SettingsSwitchRow(QStringLiteral("Set up lock PIN"), this))
    , m_native(new SettingsSwitchRow(QStringLiteral("Enable native lock screen"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Lock"), this));
    layout->addWidget(m_pin);
    layout->addWidget(m_native);
    m_pin->setHandler([this](bool on) { setPinLock(on); });
    m_native->setHandler([this](bool on) { setNativeLock(on); });
    connect(m_context.settings, &AppSettings::changed, this, &AppLockSettingsSection::refresh);
    refresh();
}

void AppLockSettingsSection::refresh()
{
    const AppSettings &settings = *m_context.settings;
    m_pin->setChecked(settings.appLockPin().has_value());
    // Hidden where the desktop has no lock screen of its own to ask.
    m_native->setVisible(settings.biometricsAvailable() && static_cast<bool>(m_context.nativeUnlock));
    m_native->setChecked(settings.appLockBiometricEnabled() == true);
}

void AppLockSettingsSection::setPinLock(bool on)
{
    AppSettings &settings = *m_context.settings;
    if (!on) {
        showFailure(m_context, this, settings.setAppLockPin(std::nullopt));
        return;
    }
    // Nothing is stored until the dialog gives a PIN; without one the setting keeps its old value.
    m_context.dialogs->passcodeSetup(this, [this](const std::optional<QString> &pin) {
        if (pin)
            showFailure(m_context, this, m_context.settings->setAppLockPin(*pin));
    });
}

void AppLockSettingsSection::setNativeLock(bool on)
{
    AppSettings *settings = m_context.settings;
    if (!on) {
        showFailure(m_context, this, settings->setAppLockBiometricEnabled(false));
        return;
    }
    SettingsDialogs *dialogs = m_context.dialogs;
    // The system check may outlast this section, so the continuation holds copies and a QPointer
    // instead of using this.
    QPointer<QWidget> self(this);
    const SettingsContext context = m_context;
    // nativeUnlock must be set here, which refresh() provides for by hiding the row without it.
    // Taking the QFuture rather than a bool lets the continuation run after a failed check too,
    // with result() rethrowing the error into the catch.
    m_context.nativeUnlock().then(uiContext(), [context, self, settings, dialogs](QFuture<bool> done) {
        try {
            if (!done.result()) {
                dialogs->errorToast(self, QStringLiteral("Failed to verify native auth"));
                return;
            }
        } catch (...) {
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .warning(QStringLiteral("Failed to enable auth: ") + failureText(std::current_exception()));
            dialogs->errorToast(self, QStringLiteral("Failed to enable native auth"));
            return;
        }
        // If the section closed meanwhile, a passed check is dropped and the setting stays
        // unchanged.
        if (self)
            showFailure(context, self, settings->setAppLockBiometricEnabled(true));
    });
}

} // namespace halvane
