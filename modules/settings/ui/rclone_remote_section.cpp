#include "settings/ui/rclone_remote_section.h"

#include "profiles/profile_controller.h"
#include "settings/profile_actions.h"
#include "settings/ui/settings_rows.h"
#include "settings/while_alive.h"

#include <QPointer>

namespace halvane {

RcloneRemoteSection::RcloneRemoteSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_profile(profile)
{
    layOutSingleActionSection(this, QStringLiteral("Misc"), QStringLiteral("Rclone remote"),
        QStringLiteral(
            "Generates Rclone remote for external use. Useful if you want to run Rclone command on your "
            "endpoint."),
        [this] { copyRemoteName(); });
}

void RcloneRemoteSection::copyRemoteName()
{
    SettingsDialogs *dialogs = m_context.dialogs;
    QPointer<QWidget> self(this);
    // The record as it is now: after encryption was turned on this is the crypt remote over the
    // bucket (or the reason rclone cannot serve it), never the plain alias of the page's copy.
    const StorageProfile profile
        = m_context.controller ? m_context.controller->latestVersionOf(m_profile) : m_profile;
    rcloneRemoteTextForProfile(profile).then(uiContext(), [dialogs, self](QFuture<QString> done) {
        try {
            const QString text = done.result();
            dialogs->copyToClipboard(text);
            dialogs->toast(
                self, QStringLiteral("Remote name (") + text + QStringLiteral(") copied to clipboard"), 0);
        } catch (...) {
            dialogs->toast(self, QStringLiteral("Failed: ") + failureText(std::current_exception()), 0);
        }
    });
}

} // namespace halvane
