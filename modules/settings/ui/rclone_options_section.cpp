/*
 * Lets the user edit three options of one profile: the server-time switch and the upload and
 * download time-outs. An edit starts a save through ProfileOptionSaver, then refresh() redraws the
 * rows from the saver's profile, and showFailure() watches the returned future for an error. The
 * values shown come from helper functions applied to that profile, not from its fields directly.
 */
#include "settings/ui/rclone_options_section.h"

#include "profiles/profile_options.h"
#include "settings/timeout_option.h"
#include "settings/ui/settings_rows.h"

#include <QVBoxLayout>

namespace halvane {

// Dereferences context.controller to build the saver, so the controller must not be null here.
RcloneOptionsSection::RcloneOptionsSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_saver(*context.controller, profile)
    , m_serverTime(new SettingsSwitchRow(QStringLiteral("Fast listings (use server time)"), this))
    , m_upload(new SettingsActionRow(QStringLiteral("Upload timeout"), {}, this))
    , m_download(new SettingsActionRow(QStringLiteral("Download timeout"), {}, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Mount"), this));
    layout->addWidget(m_serverTime);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Advanced"), this));
    layout->addWidget(m_upload);
    layout->addWidget(m_download);
    m_serverTime->setHandler([this](bool on) {
        QFuture<StorageProfile> saved
            = m_saver.save(ProfileChanges().set(&StorageProfile::mountUseServerTime, on));
        // Runs without waiting for the future, so the rows show what the saver's profile holds at
        // this moment. A later failure is reported as a toast.
        refresh();
        showFailure(m_context, this, saved);
    });
    m_upload->setAction([this] { editTimeout(true); });
    m_download->setAction([this] { editTimeout(false); });
    refresh();
}

void RcloneOptionsSection::refresh()
{
    const StorageProfile &profile = m_saver.profile();
    const bool on = mountUseServerTimeOrDefault(profile);
    m_serverTime->setChecked(on);
    m_serverTime->setSubtitle(on
            ? QStringLiteral("Improves mount listing performance, but for certain backends (e.g. "
                             "S3) may display the last upload time instead of the precise "
                             "modification time.")
            : QStringLiteral("Displays precise modification times, but may reduce performance and "
                             "increase server request count."));
    m_upload->setSubtitle(QString::number(uploadTimeoutMs(profile)) + QStringLiteral("ms"));
    m_download->setSubtitle(QString::number(downloadTimeoutMs(profile)) + QStringLiteral("ms"));
}

void RcloneOptionsSection::editTimeout(bool upload)
{
    // A pointer to member lets one store function serve both directions. Both fields must have the
    // same type for the conditional to compile.
    const auto field = upload ? &StorageProfile::uploadTimeoutMsec : &StorageProfile::downloadTimeoutMsec;
    const auto store = [this, field](qint64 value) {
        QFuture<StorageProfile> saved = m_saver.save(ProfileChanges().set(field, value));
        refresh();
        showFailure(m_context, this, saved);
    };
    SettingsDialogs::TextField dialog;
    dialog.title = upload ? QStringLiteral("Set upload timeout") : QStringLiteral("Set download timeout");
    dialog.initial
        = QString::number(upload ? uploadTimeoutMs(m_saver.profile()) : downloadTimeoutMs(m_saver.profile()));
    dialog.buttons = { QStringLiteral("Use default"), QStringLiteral("Save") };
    dialog.validate = &timeoutFieldError;
    // "Use default" stores at once and keeps the dialog open.
    dialog.onButton = [store](const QString &, QString &text) {
        // text is a reference that the dialog copies back into its edit field, so the user sees
        // the default that was just stored.
        text = QString::number(kDefaultTimeoutMs);
        store(kDefaultTimeoutMs);
        return false;
    };
    m_context.dialogs->askText(
        this, dialog, [store](const std::optional<SettingsDialogs::TextResult> &answer) {
            // The answer carries the label of the pressed button, so this string must match the
            // last entry of dialog.buttons. If only one of them were renamed, the typed value
            // would no longer be stored.
            if (answer && answer->button == QLatin1String("Save")) {
                // Text that does not parse stores nothing and leaves the profile as it was.
                if (const auto value = parseTimeoutMs(answer->text))
                    store(*value);
            }
        });
}

} // namespace halvane
