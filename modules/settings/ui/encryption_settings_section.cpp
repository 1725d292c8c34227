/*
 * Shows the encryption options of a profile and asks before changing them. EncryptionSettingsState
 * holds the values and carries out the changes; this section only draws it and talks to the user.
 * A switch starts one of the ask methods, a confirmed dialog calls the state, and the state's
 * changed signal brings control back to refresh(). That method also installs or removes the switch
 * handlers, so what the user may do follows the current state.
 */
#include "settings/ui/encryption_settings_section.h"

#include "settings/encryption_settings.h"
#include "settings/ui/settings_rows.h"

#include <QVBoxLayout>

namespace halvane {

namespace {

const QString kV2Discussion = QStringLiteral("https://github.com/rclone/rclone/issues/7192");
const QString kRcloneDocs = QStringLiteral("https://halvane.app/docs/rclone");

// Builds an HTML link for dialog texts. Texts that contain such links break lines with <br> and
// are passed to confirm() with true as the fifth value; the plain texts here use \n and leave it
// false.
QString link(const QString &url, const QString &text)
{
    return QStringLiteral("<a href=\"") + url + QStringLiteral("\">") + text + QStringLiteral("</a>");
}

} // namespace

// The state object is a child of this widget and is destroyed with it. It also receives feedback
// hooks made for this section by feedbackFor().
EncryptionSettingsSection::EncryptionSettingsSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_state(new EncryptionSettingsState(*context.controller, profile, feedbackFor(context, this), this))
    , m_e2ee(new SettingsSwitchRow(QStringLiteral("E2E encryption"), this))
    , m_filename(new SettingsSwitchRow(QStringLiteral("Filename encryption"), this))
    , m_v2(new SettingsSwitchRow(QStringLiteral("V2 cipher"), this))
    , m_key(new SettingsActionRow(QStringLiteral("Show encryption key"), {}, this))
    , m_keysNote(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Privacy"), this));
    for (QWidget *row : std::initializer_list<QWidget *> { m_e2ee, m_filename, m_v2, m_key })
        layout->addWidget(row);
    // The note is a full paragraph, so it has to wrap to the width of the page. Whether it is
    // shown is decided in refresh().
    m_keysNote->setWordWrap(true);
    m_keysNote->setContentsMargins(16, 4, 16, 8);
    m_keysNote->setText(
        QStringLiteral("This connection reads and writes with keys stored with it (imported from an "
                       "rclone crypt remote), not with the password shown. Changing the password "
                       "does not change those keys."));
    layout->addWidget(m_keysNote);
    m_key->setAction([this] { showKey(); });
    m_key->setIcon(settingsIcon(QStringLiteral("key")));
    // Connected before load() so that a change reported while loading already reaches the rows.
    // The refresh() at the end draws the state even if no signal comes.
    connect(m_state, &EncryptionSettingsState::changed, this, &EncryptionSettingsSection::refresh);
    showFailure(m_context, this, m_state->load());
    refresh();
}

// Redraws all rows from the state and decides which of them can be used. Handlers are set again on
// every call, because both editable() and the encryption flag can change during the life of the
// page.
void EncryptionSettingsSection::refresh()
{
    const bool editable = m_state->editable();
    m_e2ee->setChecked(m_state->encryptionEnabled());
    m_e2ee->setSubtitle(m_state->encryptionSubtitle());
    m_filename->setChecked(m_state->filenameEncryptionEnabled());
    m_filename->setSubtitle(m_state->filenameSubtitle());
    m_v2->setChecked(m_state->v2Enabled());
    m_v2->setSubtitle(m_state->v2Subtitle());
    // Orange while off, green while on.
    const auto tinted = [](const char *name, bool on) {
        return settingsIcon(
            QString::fromLatin1(name) + (on ? QStringLiteral("-on") : QStringLiteral("-off")));
    };
    m_e2ee->setIcon(tinted("lock", m_state->encryptionEnabled()));
    m_filename->setIcon(tinted("text", m_state->filenameEncryptionEnabled()));
    m_v2->setIcon(tinted("shield", m_state->v2Enabled()));
    // Without edit rights the row gets an empty function, which also removes a handler from an
    // earlier call. Both branches are wrapped in std::function because a lambda and an empty
    // function have no common type for the conditional operator.
    m_e2ee->setHandler(editable
            ? std::function<void(bool)>([this](bool on) { on ? askEnable() : askDisable(); })
            : std::function<void(bool)>());
    // Needs only edit rights, unlike the V2 row below. With encryption off the handler is still
    // there, so askFilename() can explain why nothing happens.
    m_filename->setHandler(editable ? std::function<void(bool)>([this](bool on) { askFilename(on); })
                                    : std::function<void(bool)>());
    // The cipher version can be switched only while encryption is on, so the handler needs both
    // conditions.
    m_v2->setHandler(editable && m_state->encryptionEnabled()
            ? std::function<void(bool)>([this](bool on) { askV2(on); })
            : std::function<void(bool)>());
    // There is a password to show only while encryption is enabled, and it is offered only to
    // someone who may edit the profile.
    m_key->setVisible(editable && m_state->encryptionEnabled());
    // Shown when the connection works with stored keys, because the password in the key dialog is
    // then not what its files are encrypted with.
    m_keysNote->setVisible(m_state->storedKeysOverridePassword());
}

// First of two steps. It explains the consequences and changes nothing; the password dialog that
// follows does the enabling.
void EncryptionSettingsSection::askEnable()
{
    SettingsDialogs &dialogs = *m_context.dialogs;
    const QString text
        = QStringLiteral("In order to enable encryption please set up the encryption password or provide "
                         "your existing one.<br><br>In "
                         "order to protect your metadata, filename and directory encryption will be enabled "
                         "automatically. You can "
                         "toggle it off at any time. <br><br>In order to access already encrypted media "
                         "files, you'll need to set up "
                         "the same password that was initially used to encrypt them.<br><br>If you lose your "
                         "password we won't be able "
                         "to help you decrypting your files.<br><br>By default, Halvane will use ")
        + link(kV2Discussion, QStringLiteral("V2"))
        + QStringLiteral(" client-side encryption which isn't yet supported by the official ")
        + link(kRcloneDocs, QStringLiteral("Rclone"))
        + QStringLiteral(
            " release.<br>If you need to stay fully compatible with an official Rclone client, toggle "
            "the V1 cipher in the settings just after setting up the E2E.");
    // There is no label for a second button, so "Start" is the one way forward and any other
    // outcome leaves encryption off.
    dialogs.confirm(this, { QStringLiteral("E2E encryption"), text, QStringLiteral("Start"), {}, true },
        [this](const std::optional<bool> &answer) {
            if (answer == true)
                askPassword();
        });
}

// Reached after "Start" in askEnable(). The password goes straight from the dialog to the state
// and is not kept in this section.
void EncryptionSettingsSection::askPassword()
{
    SettingsDialogs::TextField field;
    field.title = QStringLiteral("Set encryption password");
    field.hint = QStringLiteral("Plaintext password");
    // Marks the field as a password entry, unlike the plain text fields of the other sections.
    field.password = true;
    field.buttons = { QStringLiteral("Cancel"), QStringLiteral("Enable E2EE") };
    // Does no work of its own for a button; the result handler below tells the two buttons apart.
    field.onButton = [](const QString &, QString &) { return true; };
    // An empty password is refused in the dialog, with a message in place of the hint.
    field.validate = [](const QString &value) -> std::optional<QString> {
        if (value.isEmpty())
            return QStringLiteral("Please enter password");
        return std::nullopt;
    };
    m_context.dialogs->askText(this, field, [this](const std::optional<SettingsDialogs::TextResult> &answer) {
        // Compares with the button label, so renaming the button above means changing this text
        // too. "Cancel" or a missing answer does not touch the state.
        if (answer && answer->button == QLatin1String("Enable E2EE"))
            showFailure(m_context, this, m_state->enableE2ee(answer->text));
    });
}

// Asks twice, because removing the password can make encrypted files unreadable for a user without
// a copy. The state is changed only after both dialogs were confirmed.
void EncryptionSettingsSection::askDisable()
{
    m_context.dialogs->confirm(this,
        { QStringLiteral("E2E encryption"),
            QStringLiteral(
                "Would you like to remove your encryption password and disable E2E encryption?\n\n"
                "Before doing so, please make sure that you've made a copy of your password, otherwise "
                "you will lose access to your encrypted files !"),
            QStringLiteral("Disable"), QStringLiteral("Cancel") },
        [this](const std::optional<bool> &answer) {
            // An empty answer differs from true just as false does, so "Cancel" and a closed
            // dialog both stop before the second question.
            if (answer != true)
                return;
            m_context.dialogs->confirm(this,
                { QStringLiteral("Are you sure?"),
                    QStringLiteral(
                        "Your encryption password will be permanently removed and E2E encryption disabled."),
                    QStringLiteral("Disable"), QStringLiteral("Cancel"), false, true },
                [this](const std::optional<bool> &sure) {
                    // Here the removal really starts; a failure is passed to showFailure() like
                    // that of the other state changes.
                    if (sure == true)
                        showFailure(m_context, this, m_state->disableE2ee());
                });
        });
}

// Handles both directions of the switch, each with its own question.
void EncryptionSettingsSection::askFilename(bool on)
{
    SettingsDialogs &dialogs = *m_context.dialogs;
    // Comes before the direction is looked at, since filename encryption depends on E2E
    // encryption. With E2E off, a toast is shown and no dialog opens.
    if (!m_state->encryptionEnabled()) {
        dialogs.errorToast(
            this, QStringLiteral("Filename encryption can't be enabled if E2E encryption isn't configured."));
        return;
    }
    if (on) {
        const QString text
            = QStringLiteral(
                  "Do you want to protect your files and folders names before uploading?<br><br>Filename "
                  "encryption is fully compatible with ")
            + link(kRcloneDocs, QStringLiteral("Rclone"))
            + QStringLiteral(
                " in case you would like to access your files data outside of Halvane. <br><br>Existing "
                "file names and directory names will remain as they are, only newly uploaded data gets "
                "encrypted.<br><br>It is generally recommended not to mix unencrypted and encrypted data, "
                "as there are some side effects:<br>- Disk mount won't show unencrypted file names once "
                "encryption is enabled,<br>-Sync functionality won't process unencrypted files if "
                "encryption is enabled,<br>- Folder/file entries having same name will be displayed "
                "twice, separately for both encrypted and unencrypted data.");
        dialogs.confirm(this,
            { QStringLiteral("Filename encryption"), text, QStringLiteral("Enable"), QStringLiteral("Cancel"),
                true },
            [this](const std::optional<bool> &answer) {
                if (answer == true)
                    showFailure(m_context, this, m_state->enableFilenameEncryption());
            });
        // Ends the enabling branch at once; confirm() reports through its callback, and without
        // this return the question about disabling would open as well.
        return;
    }
    dialogs.confirm(this,
        { QStringLiteral("Filename encryption"),
            QStringLiteral(
                "Would you like to disable filename encryption?\n\nPlease note that mixing encrypted "
                "and decrypted path names isn't recommended within the same bucket."),
            QStringLiteral("Disable"), QStringLiteral("Cancel") },
        [this](const std::optional<bool> &answer) {
            // Only new path names are affected by the choice, so existing names stay encrypted and
            // the bucket can hold both kinds, as the text warns.
            if (answer == true)
                showFailure(m_context, this, m_state->disableFilenameEncryption());
        });
}

// Switches between the two cipher versions. There is no check of the encryption flag here, because
// refresh() installs this handler only while encryption is enabled.
void EncryptionSettingsSection::askV2(bool on)
{
    SettingsDialogs &dialogs = *m_context.dialogs;
    if (on) {
        // The discussion address appears twice: first behind the words "V2 cipher", and at the end
        // as its own visible text.
        const QString text = QStringLiteral("Enabling ") + link(kV2Discussion, QStringLiteral("V2 cipher"))
            + QStringLiteral(
                " brings many security benefits and allows secure file sharing.<br><br>Please be aware that "
                "this "
                "cipher modification hasn't made up to Rclone official repository just yet, so in order to "
                "open your "
                "encrypted files outside of Halvane you will need to use custom Rclone build based on cipher "
                "improvements that we've proposed.<br><br>Additionally, there is a risk that these changes "
                "won't end "
                "up in an exactly same form as we proposed, which may require to migrate/reupload your files "
                "in the "
                "future.<br>We're collaborating with Rclone team to have this sorted and get this merged to "
                "mainline "
                "as soon as possible.<br><br>Please vote and/or comment for visibility: ")
            + link(kV2Discussion, kV2Discussion);
        dialogs.confirm(this,
            { QStringLiteral("V2 cipher (beta)"), text, QStringLiteral("Enable"), {}, true },
            [this](const std::optional<bool> &answer) {
                // The switch position alone decides nothing; the state enables V2 only after
                // "Enable".
                if (answer == true)
                    showFailure(m_context, this, m_state->enableV2Cipher());
            });
        return;
    }
    // Going back to the previous version trades secure file sharing for compatibility with the
    // official Rclone release, so this direction is confirmed too.
    dialogs.confirm(this,
        { QStringLiteral("V2 cipher"),
            QStringLiteral(
                "Would you like to switch to previous cipher version?\n\nThis will make your files "
                "compatible with an official Rclone release, but you will lose certain security "
                "benefits, including secure file sharing which won't be available."),
            QStringLiteral("Disable"), QStringLiteral("Cancel") },
        [this](const std::optional<bool> &answer) {
            if (answer == true)
                showFailure(m_context, this, m_state->disableV2Cipher());
        });
}

// Reads the password from the state at the moment of the click, so it shows the current one. The
// dialog has a single "Close" button and no callback, as nothing depends on the answer.
void EncryptionSettingsSection::showKey()
{
    m_context.dialogs->confirm(this,
        { QStringLiteral("E2E encryption key"), m_state->encryptionPassword(), QStringLiteral("Close"), {} });
}

} // namespace halvane
