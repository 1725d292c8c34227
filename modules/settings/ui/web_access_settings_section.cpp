#include "settings/ui/web_access_settings_section.h"

#include "settings/profile_actions.h"
#include "settings/ui/settings_rows.h"
#include "settings/while_alive.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvane {

WebAccessSettingsSection::WebAccessSettingsSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_profile(profile)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Web"), this));
    auto *row = new SettingsActionRow(
        QStringLiteral("Set up CORS"), QStringLiteral("Enables bucket access by a web client"), this);
    row->setAction([this] { setUpCors(); });
    layout->addWidget(row);
}

void WebAccessSettingsSection::setUpCors()
{
    SettingsDialogs *dialogs = m_context.dialogs;
    dialogs->showOverlay(this, QStringLiteral("Setting up CORS"));
    QPointer<QWidget> self(this);
    setUpCorsForProfile(m_profile).then(uiContext(), whileAlive(this, [dialogs, self](QFuture<void> done) {
        dialogs->hideOverlay();
        try {
            done.waitForFinished();
            dialogs->toast(self, QStringLiteral("CORS set up successfully"), 0);
        } catch (...) {
            dialogs->toast(self, failedActionText(failureText(std::current_exception())), 0);
        }
    }));
}

} // namespace halvane
