/*
 * Chooses the title, text, icon and action of the empty-state view that stands in for a failed
 * load. loadErrorState() tests the error case by case and fills plain options. LoadErrorView calls
 * it while its base class is being built and adds no display logic of its own.
 */
#include "shell/ui/pages/load_error_view.h"

#include "profiles/display_error.h"
#include "profiles/profile_state.h"
#include "shell/shell_profile_kind.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/svg_icon.h"

namespace halvane {

EmptyStateOptions loadErrorState(const DisplayError &error, std::function<void()> retry, bool compact,
    bool currentProfileHosted, std::function<void()> reauthenticate)
{
    EmptyStateOptions options;
    options.compact = compact;
    // Set before the tests, so the retry stays the action unless the rclone branch below replaces
    // it.
    options.action = retry;
    if (error.isNetworkError()) {
        options.title = QStringLiteral("No connection");
        options.message = QStringLiteral("Please check internet connection and try again.");
        options.icon = svgIcon(QStringLiteral("no-connection"));
    } else if (error.isTimeout()) {
        options.title = QStringLiteral("Request timed out");
        options.message
            = QStringLiteral("Please try again. If problem persist, please check your internet connection.");
        options.icon = svgIcon(QStringLiteral("timeout"));
    } else if (error.isUnknownAccessKey() && currentProfileHosted) {
        // An unknown access key on a profile that is not hosted goes on to the tests below; with
        // no rclone reconnect needed it ends in the last branch, with the error's own message.
        options.title = QStringLiteral("Session issue");
        options.message = QStringLiteral("Your session has expired. Please login to your account.");
        options.icon = svgIcon(QStringLiteral("session"));
    } else if (error.needsRcloneReconnect()) {
        options.title = QStringLiteral("OAuth session expired");
        options.message = QStringLiteral("Please use below button to proceed");
        options.icon = svgIcon(QStringLiteral("session"));
        // An empty function tests false: the title and text still change, but the retry and the
        // default button label stay.
        if (reauthenticate) {
            options.actionLabel = QStringLiteral("Reauthenticate");
            options.action = [reauthenticate] {
                showToast(QStringLiteral("Opening browser login..."));
                reauthenticate();
            };
        }
    } else {
        options.title = QStringLiteral("Something went wrong");
        options.message = error.message().value_or(QString());
        options.icon = svgIcon(QStringLiteral("error"), QColor(0xFF, 0x52, 0x52));
    }
    return options;
}

LoadErrorView::LoadErrorView(const DisplayError &error, std::function<void()> retry, bool compact,
    QWidget *parent, std::function<void()> reauthenticate)
    : EmptyStateMessage(loadErrorState(
                            error, std::move(retry), compact,
                            [] {
                                // Called on the spot, because the base class needs the answer
                                // before the constructor body runs. It is read once, so a later
                                // profile change does not alter the view.
                                const auto profile = ProfileState::instance().current();
                                return profile && shellProfileKind(*profile) == ShellProfileKind::hosted;
                            }(),
                            std::move(reauthenticate)),
        parent)
{
    setObjectName(QStringLiteral("loadErrorView"));
}

} // namespace halvane
