/*
 * Bundles the context's dialogs and listing reload into callbacks for one widget, held through a
 * QPointer that becomes null when the widget is destroyed.
 */
#include "settings/ui/settings_context.h"

#include "core/util/text_helpers.h"

namespace halvane {

SettingsFeedback feedbackFor(const SettingsContext &context, QWidget *widget)
{
    SettingsFeedback feedback;
    QPointer<QWidget> guard(widget);
    SettingsDialogs *dialogs = context.dialogs;
    // Without dialogs the three toast callbacks are not set here, while reloadListing is still
    // passed on.
    if (dialogs) {
        feedback.toast = [guard, dialogs](const QString &text, int ms) { dialogs->toast(guard, text, ms); };
        feedback.errorToast = [guard, dialogs](const QString &text) { dialogs->errorToast(guard, text); };
        feedback.warningToast
            = [guard, dialogs](const QString &text, int ms) { dialogs->warningToast(guard, text, ms); };
    }
    feedback.reloadListing = context.reloadListing;
    return feedback;
}

} // namespace halvane
