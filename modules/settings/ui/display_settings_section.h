/*
 * Declares a settings section whose switches and theme choice act on shared AppSettings, so it
 * holds widgets but no values.
 */
#pragma once

#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsSwitchRow;

// "View": the theme and how the file lists look.
class DisplaySettingsSection : public QWidget
{
    Q_OBJECT
public:
    DisplaySettingsSection(const SettingsContext &context, bool rcloneProfile, QWidget *parent = nullptr);

    void chooseTheme();

private:
    void refresh();

    SettingsContext m_context;
    // Fixed at construction; when true, the video thumbnail row stays off and has no handler.
    bool m_rcloneProfile;
    SettingsSwitchRow *m_hideDot;
    SettingsSwitchRow *m_images;
    SettingsSwitchRow *m_videos;
    SettingsSwitchRow *m_blur;
    SettingsSwitchRow *m_longDates;
};

} // namespace halvane
