/*
 * Builds the rows for the application-wide mount preferences and runs the mount commands. The
 * preference rows write to AppSettings, whose changed signal calls refresh(), so the rows follow
 * the stored values. Starting a mount may take a detour: a question about bucket encryption, a
 * save of the answer through ProfileOptionSaver, and only then the mount action of the context.
 * Stopping and clearing the cache go straight to context actions.
 */
#include "settings/ui/mount_settings_section.h"

#include "core/settings/app_settings.h"
#include "core/settings/shared_enums.h"
#include "core/util/when_finished.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_controller.h"
#include "settings/profile_option_saver.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/ui/settings_rows.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvane {

namespace {

// An index must mean the same mode here and in kModeLabels: the choice dialog returns a label's
// position, and chooseCacheMode() uses it to index this array.
const VFSCacheMode kModes[]
    = { VFSCacheMode::off, VFSCacheMode::minimal, VFSCacheMode::writes, VFSCacheMode::full };
const char *const kModeLabels[] = { "Off", "Minimal", "Writes", "Full" };

// Finds the position by linear search, for example 2 for VFSCacheMode::writes. A value outside the
// table gives 3, the entry for full, so the result can index both arrays.
int modeIndex(VFSCacheMode mode)
{
    // The literal 4 is the length of both tables and must change with them.
    for (int i = 0; i < 4; ++i) {
        if (kModes[i] == mode)
            return i;
    }
    return 3;
}

SettingsActionRow *commandRow(
    const QString &title, const QString &subtitle, const std::function<void()> &action, QWidget *parent)
{
    auto *row = new SettingsActionRow(title, subtitle, parent);
    // The action is copied into the row. An unset one makes a click do nothing, where calling an
    // empty std::function would throw.
    row->setAction([action] {
        if (action)
            action();
    });
    return row;
}

} // namespace

MountSettingsSection::MountSettingsSection(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_afterStart(new SettingsSwitchRow(QStringLiteral("Mount drive after app starts"), this))
    , m_cacheMode(new SettingsActionRow(QStringLiteral("Mount cache mode"), {}, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Mount"), this));
    layout->addWidget(m_afterStart);
    // "Network mount" shares a drive with other users on Windows; a FUSE mount has no such mode,
    // so the row is not offered here.
    layout->addWidget(m_cacheMode);
    layout->addWidget(commandRow(
        QStringLiteral("Start mount"), {}, [this] { startMount(); }, this));
    layout->addWidget(commandRow(QStringLiteral("Stop mount"), {}, context.stopMount, this));
    layout->addWidget(commandRow(QStringLiteral("Clear cache"),
        QStringLiteral("Remove listing cache, to display changes performed outside of mount"),
        context.forgetMountCache, this));
    AppSettings *settings = m_context.settings;
    m_afterStart->setHandler([settings](bool on) { settings->setMountAfterAppStarts(on); });
    m_cacheMode->setAction([this] { chooseCacheMode(); });
    connect(settings, &AppSettings::changed, this, &MountSettingsSection::refresh);
    refresh();
}

void MountSettingsSection::startMount()
{
    // Holds its own copy of the action, so the dialog callback can run it without going back to
    // m_context.
    const auto mount = [action = m_context.startMount] {
        if (action)
            action();
    };
    const std::optional<StorageProfile> current
        = m_context.controller ? m_context.controller->state().current() : std::nullopt;
    // Tests whether an answer exists, not what it is, so a stored "No" also skips the question.
    // With no current profile the mount action still runs.
    if (!current || current->kmsEncryption || current->rcloneRemoteName
        || !supportsSseKmsQuestion(*current)) {
        mount();
        return;
    }
    m_context.dialogs->confirm(this,
        { QStringLiteral("Server side encryption"),
            QStringLiteral(
                "Is your bucket server-side encrypted?\n\nChoose \"Yes\" if you've enabled server-side KMS "
                "encryption for AWS\nor 'Default Encryption' for iDrive E2, otherwise skip this dialog or "
                "select \"No\".\n\nIf you provide an answer, this prompt won't appear, but you will be "
                "able to amend this selection in the Account settings.\n\nNote: This isn't asking about "
                "E2E encryption configurable in Halvane settings."),
            QStringLiteral("Yes"), QStringLiteral("No") },
        [this, mount](const std::optional<bool> &answer) {
            // The profile is read again: it may have changed while the question was open.
            const std::optional<StorageProfile> now = m_context.controller->state().current();
            // "No" arrives as an optional holding false, so it is stored as well. Only an empty
            // answer, or a current profile that has gone, mounts without storing.
            if (answer && now)
                mountAfterStoring(*now, *answer);
            else
                mount();
        });
}

void MountSettingsSection::mountAfterStoring(const StorageProfile &current, bool kmsEncryption)
{
    const auto mount = [action = m_context.startMount] {
        if (action)
            action();
    };
    // Kept as an optional so that false is saved as an answer, distinct from a question never
    // answered.
    const std::optional<bool> answer = kmsEncryption;
    // The mount makes the profile's remote, which carries the answer: mount once it is stored.
    ProfileOptionSaver saver(*m_context.controller, current);
    // A failed save shows the error and does not mount. The error handler captures the dialogs and
    // a guarded pointer, so it need not read members of this widget.
    SettingsDialogs *dialogs = m_context.dialogs;
    QPointer<QWidget> self(this);
    whenFinished(
        saver.save(ProfileChanges().set(&StorageProfile::kmsEncryption, answer)), this,
        [mount](const StorageProfile &) { mount(); },
        [dialogs, self](const QString &error) {
            if (self)
                dialogs->errorToast(self, error);
        });
}

void MountSettingsSection::refresh()
{
    m_afterStart->setChecked(m_context.settings->mountAfterAppStarts());
    m_cacheMode->setSubtitle(QString::fromLatin1(kModeLabels[modeIndex(m_context.settings->vfsCacheMode())]));
}

void MountSettingsSection::chooseCacheMode()
{
    QStringList labels;
    for (const char *label : kModeLabels)
        labels << QString::fromLatin1(label);
    m_context.dialogs->choose(this, QStringLiteral("Choose cache mode"), labels,
        modeIndex(m_context.settings->vfsCacheMode()),
        QStringLiteral("https://rclone.org/commands/rclone_mount/#vfs-file-caching"),
        [this](const std::optional<int> &chosen) {
            if (chosen)
                m_context.settings->setVfsCacheMode(kModes[*chosen]);
        });
}

} // namespace halvane
