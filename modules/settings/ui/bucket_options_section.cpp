/*
 * Lets the user edit the bucket options of one S3 profile and saves each change as it is made. The
 * section keeps its own copies of the values; a change updates the copy first and then hands just
 * the one changed field to m_saver. Turning versioning on takes a longer path: an asynchronous
 * check, then applyVersioning() on a clear yes, or up to two questions otherwise. Storage class
 * and SSE are asked in a dialog, and the answer decides what is stored.
 */
#include "settings/ui/bucket_options_section.h"

#include "core/logging/logger.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_options.h"
#include "settings/ui/settings_rows.h"
#include "settings/versioning_option.h"
#include "settings/while_alive.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvane {

// The three flags come from helper functions rather than straight from the profile fields. A
// profile without a storage class gives an empty string here, so the text field in
// editStorageClass() starts empty.
BucketOptionsSection::BucketOptionsSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_saver(*context.controller, profile)
    , m_versioning(supportVersioningOrDefault(profile))
    , m_md5(md5VerificationEnabled(profile))
    , m_kms(kmsEncryptionOrDefault(profile))
    , m_storageClass(profile.storageClass.value_or(QString()))
    , m_versioningRow(new SettingsSwitchRow(QStringLiteral("Versioning"), this))
    , m_md5Row(new SettingsSwitchRow(QStringLiteral("MD5 verification"), this))
    , m_classRow(new SettingsActionRow(QStringLiteral("Storage class"),
          QStringLiteral("Please refer to documentation of your S3 provider to obtain valid Storage Class "
                         "strings.<br>E.g. "
                         "<a "
                         "href=\"https://aws.amazon.com/s3/storage-classes/\">https://aws.amazon.com/s3/"
                         "storage-classes/</a>"),
          this))
    , m_sseRow(new SettingsSwitchRow(QStringLiteral("SSE encryption"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Bucket"), this));
    // The list type is spelled out because the rows are of two different classes, and the compiler
    // could not deduce a common pointer type from them.
    for (QWidget *row : std::initializer_list<QWidget *> { m_versioningRow, m_md5Row, m_classRow, m_sseRow })
        layout->addWidget(row);
    // The SSE question concerns just these two providers, so the row stays hidden for other hosts.
    m_sseRow->setVisible(isAwsHost(profile) || isIdriveE2Host(profile));
    m_versioningRow->setHandler([this](bool on) { setVersioning(on); });
    m_md5Row->setHandler([this](bool on) {
        m_md5 = on;
        refresh();
        showFailure(
            m_context, this, m_saver.save(ProfileChanges().set(&StorageProfile::md5VerificationEnabled, on)));
    });
    m_classRow->setAction([this] { editStorageClass(); });
    m_sseRow->setHandler([this](bool) { askSse(); });
    refresh();
}

// Draws the three switches from the section's own copies, not from the saved profile. A caller
// therefore has to set m_versioning, m_md5 or m_kms before calling it, or the old value is drawn
// again.
void BucketOptionsSection::refresh()
{
    m_versioningRow->setChecked(m_versioning);
    m_versioningRow->setSubtitle(m_versioning
            ? QStringLiteral(
                "Configures delete/move/copy actions to manage versions using bucket Versioning API. "
                "Recommended setting if versioning is enabled on this bucket.")
            : QStringLiteral(
                "Versioning specific behavior disabled. Recommended only if your bucket doesn't support "
                "versioning or it is disabled, otherwise some operations (e.g. move/delete) might not "
                "cleanup versions created internally."));
    m_md5Row->setChecked(m_md5);
    m_md5Row->setSubtitle(m_md5
            ? QStringLiteral("Calculates object hash and provides the Content-MD5 header. Required "
                             "if Object Lock is enabled with default compliance mode")
            : QStringLiteral("Object hash won't be calculated and Content-MD5 header won't be added "
                             "to the request"));
    m_sseRow->setChecked(m_kms);
    m_sseRow->setSubtitle(m_kms
            ? QStringLiteral("Enabled. This doesn't enable SSE, but configures hashing strategy to "
                             "match your provider configuration.")
            : QStringLiteral("Should match settings of the server-side encryption (for AWS or iDrive "
                             "E2 buckets) on the bucket level."));
}

// The one place that changes and saves the versioning flag. Switching off, a positive check and
// "Turn on" in the last question all end here, so copy, row and profile field are updated
// together.
void BucketOptionsSection::applyVersioning(bool on)
{
    m_versioning = on;
    refresh();
    showFailure(m_context, this, m_saver.save(ProfileChanges().set(&StorageProfile::supportVersioning, on)));
}

void BucketOptionsSection::setVersioning(bool on)
{
    // Switching off needs no check and no question, so it is applied straight away.
    if (!on) {
        applyVersioning(false);
        return;
    }
    // The dialogs pointer is copied to a local so that the continuation can take the overlay down
    // without going through this section, which may be gone by then.
    SettingsDialogs *dialogs = m_context.dialogs;
    dialogs->showOverlay(this, QStringLiteral("Checking versioning support..."));
    // Becomes null when the section is destroyed, which the continuation tests before it calls
    // back into it.
    QPointer<BucketOptionsSection> self(this);
    // The overlay goes in every case, also when the page was closed meanwhile.
    checkVersioningWithin(m_saver.profile(), *m_context.clock)
        .then(uiContext(), [self, dialogs](QFuture<std::optional<bool>> done) {
            // Comes before result() is read, because result() rethrows an exception from the check
            // and would skip whatever follows it in the try block.
            dialogs->hideOverlay();
            try {
                const std::optional<bool> result = done.result();
                if (self)
                    self->answerVersioningCheck(result);
            } catch (const std::exception &error) {
                dialogs->errorToast(self, QString::fromUtf8(error.what()));
            }
        });
}

// The result has three states: true, false, and empty when there is no definite answer. Only true
// enables versioning directly; false and empty both lead to a question whose wording
// versioningQuestion() picks.
void BucketOptionsSection::answerVersioningCheck(const std::optional<bool> &result)
{
    SettingsDialogs *dialogs = m_context.dialogs;
    if (result == true) {
        applyVersioning(true);
        return;
    }
    const VersioningQuestion question = versioningQuestion(result);
    // "Close" confirms; only the cancel button, "Enable anyway", goes on.
    dialogs->confirm(this,
        { question.title, question.message, QStringLiteral("Close"), QStringLiteral("Enable anyway"), false,
            true },
        [this](const std::optional<bool> &answer) {
            // An empty answer also differs from false, so a dialog that gives no answer ends here
            // just like "Close". For example, true and nullopt return, and false asks the second
            // question.
            if (answer != false)
                return;
            const VersioningQuestion again = versioningEnableAnywayQuestion();
            m_context.dialogs->confirm(this,
                { again.title, again.message, QStringLiteral("Turn on"), QStringLiteral("Cancel"), false,
                    true },
                [this](const std::optional<bool> &turnOn) {
                    // The roles of the buttons are the usual ones in this second dialog: the
                    // confirming button turns versioning on, and "Cancel" or no answer changes
                    // nothing.
                    if (turnOn == true)
                        applyVersioning(true);
                });
        });
}

// Offers three outcomes, told apart by the label of the pressed button. The labels compared below
// must therefore stay identical to those in field.buttons. "Cancel" matches neither branch and
// leaves the value as it is.
void BucketOptionsSection::editStorageClass()
{
    SettingsDialogs::TextField field;
    field.title = QStringLiteral("Storage class (optional)");
    field.hint = QStringLiteral("E.g: STANDARD_IA");
    field.initial = m_storageClass;
    field.buttons = { QStringLiteral("Use default"), QStringLiteral("Cancel"), QStringLiteral("Save") };
    field.validate = [](const QString &text) -> std::optional<QString> {
        // An empty text is refused with the same example as the hint; a profile without a storage
        // class is reached through "Use default" instead.
        if (text.isEmpty())
            return QStringLiteral("E.g: STANDARD_IA");
        return std::nullopt;
    };
    m_context.dialogs->askText(this, field, [this](const std::optional<SettingsDialogs::TextResult> &answer) {
        if (!answer)
            return;
        if (answer->button == QLatin1String("Use default")) {
            m_storageClass.clear();
            // Stores nullopt rather than an empty string, so the field is unset in the profile.
            // The local copy has no such state and becomes empty.
            showFailure(m_context, this,
                m_saver.save(ProfileChanges().set(&StorageProfile::storageClass, std::nullopt)));
        } else if (answer->button == QLatin1String("Save")) {
            m_storageClass = answer->text;
            showFailure(m_context, this,
                m_saver.save(ProfileChanges().set(&StorageProfile::storageClass, answer->text)));
            Logger::get(QString::fromLatin1(kInstanceLoggerName)).info(QStringLiteral("Storage class set"));
        }
    });
}

// The switch only opens this question; its new position is ignored by the handler, and the dialog
// answer sets the value.
void BucketOptionsSection::askSse()
{
    m_context.dialogs->confirm(this,
        { QStringLiteral("Server side encryption"),
            QStringLiteral(
                "Is your bucket server-side encrypted?\n\nChoose \"Yes\" if you've enabled server-side KMS "
                "encryption for AWS\nor 'Default Encryption' for iDrive E2, otherwise skip this dialog or "
                "select \"No\".\n\nNote: This isn't asking about E2E encryption configurable in Halvane "
                "settings.\n\nIncorrect configuration may lead to issues with app upload functionalities."),
            QStringLiteral("Yes"), QStringLiteral("No") },
        [this](const std::optional<bool> &answer) {
            // The row knows on and off, but the profile keeps three states. "Yes" gives true and
            // true, "No" gives false and false, and no answer shows as off while nullopt is saved.
            m_kms = answer.value_or(false);
            refresh();
            showFailure(
                m_context, this, m_saver.save(ProfileChanges().set(&StorageProfile::kmsEncryption, answer)));
        });
}

} // namespace halvane
