/*
 * Offers an action that sets up CORS for the profile and, where the context supplies an editor,
 * one for the custom share domain. The CORS request runs asynchronously behind an overlay and ends
 * in a toast for success or failure.
 */
#include "settings/ui/web_access_settings_section.h"

#include "profiles/profile_controller.h"
#include "settings/profile_actions.h"
#include "settings/ui/settings_rows.h"
#include "settings/while_alive.h"

#include <QLayout>
#include <QPointer>

namespace halvane {

WebAccessSettingsSection::WebAccessSettingsSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_profile(profile)
{
    // Has to come first, because the domain row below is added to the layout this call leaves on
    // the widget.
    layOutSingleActionSection(this, QStringLiteral("Web"), QStringLiteral("Set up CORS"),
        QStringLiteral("Enables bucket access by a web client"), [this] { setUpCors(); });
    if (m_context.editCustomShareDomain) {
        auto *domain = new SettingsActionRow(QStringLiteral("Custom share domain"),
            QStringLiteral("Shared links use this domain instead of the configured endpoint"), this);
        domain->setAction([this] { editCustomShareDomain(); });
        layout()->addWidget(domain);
    }
}

void WebAccessSettingsSection::editCustomShareDomain()
{
    // The dialog saves into the stored record; the section's copy follows the latest version.
    if (m_context.editCustomShareDomain)
        m_context.editCustomShareDomain(
            this, m_context.controller ? m_context.controller->latestVersionOf(m_profile) : m_profile);
}

void WebAccessSettingsSection::setUpCors()
{
    SettingsDialogs *dialogs = m_context.dialogs;
    dialogs->showOverlay(this, QStringLiteral("Setting up CORS"));
    // The section can be destroyed while the request runs; the QPointer then turns null instead of
    // dangling. dialogs is a plain pointer and has to outlive the request.
    QPointer<QWidget> self(this);
    // Taking the future itself makes this run after a failure too, so the overlay is hidden either
    // way.
    setUpCorsForProfile(m_profile).then(uiContext(), [dialogs, self](QFuture<void> done) {
        dialogs->hideOverlay();
        try {
            // Does not block, as the future has finished; it rethrows a stored exception into the
            // catch below.
            done.waitForFinished();
            dialogs->toast(self, QStringLiteral("CORS set up successfully"), 0);
        } catch (...) {
            dialogs->toast(self, failedActionText(failureText(std::current_exception())), 0);
        }
    });
}

} // namespace halvane
