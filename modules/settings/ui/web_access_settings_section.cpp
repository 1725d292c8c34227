#include "settings/ui/web_access_settings_section.h"

#include "settings/profile_actions.h"
#include "settings/ui/settings_rows.h"
#include "settings/while_alive.h"

#include <QPointer>

namespace halvane {

WebAccessSettingsSection::WebAccessSettingsSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_profile(profile)
{
    layOutSingleActionSection(this, QStringLiteral("Web"), QStringLiteral("Set up CORS"),
        QStringLiteral("Enables bucket access by a web client"), [this] { setUpCors(); });
}

void WebAccessSettingsSection::setUpCors()
{
    SettingsDialogs *dialogs = m_context.dialogs;
    dialogs->showOverlay(this, QStringLiteral("Setting up CORS"));
    QPointer<QWidget> self(this);
    setUpCorsForProfile(m_profile).then(uiContext(), [dialogs, self](QFuture<void> done) {
        dialogs->hideOverlay();
        try {
            done.waitForFinished();
            dialogs->toast(self, QStringLiteral("CORS set up successfully"), 0);
        } catch (...) {
            dialogs->toast(self, failedActionText(failureText(std::current_exception())), 0);
        }
    });
}

} // namespace halvane
