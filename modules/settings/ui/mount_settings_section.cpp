#include "settings/ui/mount_settings_section.h"

#include "core/settings/app_settings.h"
#include "core/settings/shared_enums.h"
#include "settings/ui/settings_rows.h"

#include <QVBoxLayout>

namespace halvane {

namespace {

const VFSCacheMode kModes[]
    = { VFSCacheMode::off, VFSCacheMode::minimal, VFSCacheMode::writes, VFSCacheMode::full };
const char *const kModeLabels[] = { "Off", "Minimal", "Writes", "Full" };

int modeIndex(VFSCacheMode mode)
{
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
    layout->addWidget(commandRow(QStringLiteral("Start mount"), {}, context.startMount, this));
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
    const std::optional<int> chosen = m_context.dialogs->choose(this, QStringLiteral("Choose cache mode"),
        labels, modeIndex(m_context.settings->vfsCacheMode()),
        QStringLiteral("https://rclone.org/commands/rclone_mount/#vfs-file-caching"));
    if (chosen)
        m_context.settings->setVfsCacheMode(kModes[*chosen]);
}

} // namespace halvane
