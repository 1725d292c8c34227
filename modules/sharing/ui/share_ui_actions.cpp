/*
 * Holds actions around share links: choosing the share page for a selection, asking before a V1
 * key goes into a link, copying a link and reporting shared content. The functions keep no state
 * between calls; what they work on comes from the caller or from the services' controllers.
 * Results reach the user through navigation, a dialog or a toast.
 */
#include "sharing/ui/share_ui_actions.h"

#include "sharing/share_controllers.h"
#include "sharing/sharing_services.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/svg_icon.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace halvane {

void openShareFlow(SharingServices &services, const FileEntryList &entries,
    const std::function<void(const QString &location, std::any extra)> &navigate)
{
    const auto profile = services.currentProfile();
    // managedUserId marks the hosted profile; having no profile at all also leads to
    // "/shareFiles". The old link is cleared before navigating, because the page shows whatever
    // link its controller still holds and would offer the previous selection's link for the new
    // one.
    if (profile && profile->managedUserId) {
        services.hostedShare()->clearLink();
        navigate(QStringLiteral("/share"), ShareLinkRouteArgs { entries });
        return;
    }
    services.directShare()->clearLink();
    navigate(QStringLiteral("/shareFiles"), ShareFilesRouteArgs { entries });
}

QString v1CipherWarningText()
{
    return QStringLiteral("Please enable V2 cipher (Account settings) in order to enable secure sharing.\n\n"
                          "With E2E encryption enabled, the recipient needs to be able to access decryption "
                          "keys for shared items.\n\n"
                          "V2 cipher uses dedicated encryption key per file.\nV1 cipher uses shared "
                          "encryption key for all files.\n\n"
                          "Halvane allows recipient to decrypt the shared files by appending decryption key "
                          "to the hash part of the URL.\n\n"
                          "With V1 cipher that key is the encryption key of the whole bucket: anyone who has "
                          "this link can decrypt "
                          "every file of the bucket they get hold of, not only the shared ones. It doesn't "
                          "reveal your password and "
                          "doesn't give access to the bucket itself.");
}

QWidget *confirmV1CipherSharing(QWidget *parent, const StorageProfile &profile, bool presignedUrl,
    const std::function<void()> &action, const QString &confirmLabel)
{
    // An unset v2CipherEnabled counts as off, so a profile with a key and no V2 setting gets the
    // warning. When null is returned, the action has already run.
    if (!profile.encryptionKey || profile.v2CipherEnabled.value_or(false) || presignedUrl) {
        action();
        return nullptr;
    }
    ConfirmDialogOptions options;
    options.icon = svgIcon(QStringLiteral("warning"), QColor(0xf5, 0x9e, 0x0b));
    auto *dialog = new ConfirmDialog(
        confirmLabel, v1CipherWarningText(), QStringLiteral("Warning: V1 cipher"), options, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("v1CipherWarning"));
    // At most 90 percent of the window and never above 450 pixels: a 400-pixel window gives 360, a
    // 1000-pixel window gives 450.
    if (parent && parent->window())
        dialog->setMaximumWidth(std::min(450, int(parent->window()->width() * 0.9)));
    // open returns at once, so the action is copied into the handler; the caller's function may be
    // gone by the time the user accepts. Closing the dialog in another way never runs it.
    QObject::connect(dialog, &QDialog::accepted, dialog, [action] { action(); });
    dialog->open();
    return dialog;
}

void copyShareLink(const QString &link, const QString &toast)
{
    QGuiApplication::clipboard()->setText(link);
    showToast(toast);
}

void reportSharedContent(SharingServices &services, QWidget *context, const QString &shareId)
{
    QPointer<QWidget> guard(context);
    // Read before the request, so the continuation needs only its own copy of the text and not the
    // services.
    const QString thanks = services.reportThanksText();
    services.reportSharedContent(shareId).then(context, [thanks](bool sent) {
        if (sent)
            showToast(thanks);
    });
}

} // namespace halvane
