/*
 * Decides whether the notice about missing secure storage is due and supplies its fixed texts.
 */
#include "profiles/secrets/secure_storage_notice.h"

namespace halvane {

bool secureStorageNoticeNeeded(std::optional<bool> useSecureStorage, std::optional<bool> promptDisplayed)
{
    // An unset optional equals neither true nor false. With useSecureStorage unset the notice
    // stays away, while an unset promptDisplayed counts as not yet acknowledged: (false, unset)
    // gives true, (unset, unset) gives false.
    return useSecureStorage == false && promptDisplayed != true;
}

QString secureStorageNoticeTitle()
{
    return QStringLiteral("Secure storage not available");
}

QString secureStorageNoticeBody()
{
    // The adjacent literals join into one text, so a piece that ends mid-sentence needs its
    // trailing space.
    return QStringLiteral(
        "We weren't able to initialize secure module in order to store your credentials in "
        "a system vault.\n\n"
        "In order for app to function properly, we will use fallback and store your "
        "credentials as a local file, "
        "that is less secure, but at least gives you a chance to run the app. The rclone "
        "configuration file that holds your connections' keys stays unencrypted as well.\n\n"
        "You can always try to re-enable Secure Storage in the Global settings.\n\n"
        "If you're not sure about this message, please contact support.\n\n"
        "For Linux users: Please verify your GNOME keyring setup. Depending on your "
        "desktop environment you might "
        "need to install it explicitly.\nSupport for KDE Wallet is coming.");
}

QString secureStorageNoticeAction()
{
    return QStringLiteral("Use insecure mode");
}

} // namespace halvane
