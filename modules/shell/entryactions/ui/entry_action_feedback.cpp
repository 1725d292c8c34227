/*
 * Passes each text straight on to the shell's normal or error toast.
 */
#include "shell/entryactions/ui/entry_action_feedback.h"

#include "shell/ui/feedback/toasts.h"

namespace halvane {

void showEntryActionToast(const QString &text)
{
    showToast(text);
}

void showEntryActionErrorToast(const QString &text)
{
    showErrorToast(text);
}

} // namespace halvane
