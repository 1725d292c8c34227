/*
 * Edits the theme and the file list options held in AppSettings. The section keeps no copies of
 * the values: handlers only write to the settings, and the changed signal leads back to refresh(),
 * which reads everything again. Changes made elsewhere therefore show up here as well.
 */
#include "settings/ui/display_settings_section.h"

#include "core/settings/app_settings.h"
#include "settings/ui/settings_rows.h"

#include <QVBoxLayout>

namespace halvane {

namespace {

// The order must match the labels in chooseTheme(), since the dialog works with positions: 0 is
// black, 1 dark, 2 light and 3 system. A new theme needs an entry here, a label there and a higher
// loop bound.
const ThemeModeCustom kThemes[]
    = { ThemeModeCustom::black, ThemeModeCustom::dark, ThemeModeCustom::light, ThemeModeCustom::system };

} // namespace

DisplaySettingsSection::DisplaySettingsSection(
    const SettingsContext &context, bool rcloneProfile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_rcloneProfile(rcloneProfile)
    , m_hideDot(new SettingsSwitchRow(QStringLiteral("Hide dotfiles"), this))
    , m_images(new SettingsSwitchRow(QStringLiteral("Show image thumbnails"), this))
    , m_videos(new SettingsSwitchRow(QStringLiteral("Show video thumbnails"), this))
    , m_blur(new SettingsSwitchRow(QStringLiteral("Blur screen when loading"), this))
    , m_longDates(new SettingsSwitchRow(QStringLiteral("Display long date format"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("View"), this));
    auto *theme = new SettingsActionRow(QStringLiteral("Choose theme"), {}, this);
    theme->setAction([this] { chooseTheme(); });
    layout->addWidget(theme);
    for (QWidget *row :
        std::initializer_list<QWidget *> { m_hideDot, m_images, m_videos, m_blur, m_longDates })
        layout->addWidget(row);
    m_longDates->setSubtitle(QStringLiteral("Applies to file listing"));
    AppSettings *settings = m_context.settings;
    m_hideDot->setHandler([settings](bool on) { settings->setHideFilesStartingWithDot(on); });
    m_images->setHandler([settings](bool on) { settings->setShowImagesThumbnail(on); });
    // On an Rclone profile the video switch gets no handler, so it cannot change the stored
    // setting.
    if (!m_rcloneProfile)
        m_videos->setHandler([settings](bool on) { settings->setShowVideosThumbnail(on); });
    m_blur->setHandler([settings](bool on) { settings->setBlurOnLoading(on); });
    m_longDates->setHandler([settings](bool on) { settings->setDateFormatIsLong(on); });
    connect(settings, &AppSettings::changed, this, &DisplaySettingsSection::refresh);
    refresh();
}

void DisplaySettingsSection::refresh()
{
    const AppSettings &settings = *m_context.settings;
    const bool hide = settings.hideFilesStartingWithDot();
    m_hideDot->setChecked(hide);
    m_hideDot->setSubtitle(hide ? QStringLiteral("Hide files starting with the dot character")
                                : QStringLiteral("Show all files, including ones starting with a dot"));
    m_images->setChecked(settings.showImagesThumbnail());
    // An Rclone profile shows this as off even when the stored setting is on; the setting itself
    // is kept for other profiles.
    m_videos->setChecked(!m_rcloneProfile && settings.showVideosThumbnail());
    m_blur->setChecked(settings.blurOnLoading());
    m_longDates->setChecked(settings.dateFormatIsLong());
}

void DisplaySettingsSection::chooseTheme()
{
    // Position 0 stays selected if the stored mode is not in the table.
    int current = 0;
    for (int i = 0; i < 4; ++i) {
        // Finds the position to preselect. With the light theme stored, i = 2 matches and "Light"
        // is marked.
        if (kThemes[i] == m_context.settings->themeMode())
            current = i;
    }
    m_context.dialogs->choose(this, QStringLiteral("Choose theme"),
        { QStringLiteral("Black"), QStringLiteral("Dark"), QStringLiteral("Light"),
            QStringLiteral("System default") },
        current, {}, [this](const std::optional<int> &chosen) {
            // An empty value means nothing was chosen, and the theme stays. Otherwise the position
            // is mapped back through the table, so 3 stores the system mode.
            if (chosen)
                m_context.settings->setThemeMode(kThemes[*chosen]);
        });
}

} // namespace halvane
