/*
 * Holds the two thumbnail options as plain flags beside the rows that display them; refresh()
 * copies the flags into the rows, and changes go to the profile through m_saver.
 */
#pragma once

#include "settings/profile_option_saver.h"
#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsSwitchRow;

// "Thumbnails": generating thumbnails and storing them in the bucket.
class ThumbnailSettingsSection : public QWidget
{
    Q_OBJECT
public:
    ThumbnailSettingsSection(
        const SettingsContext &context, const StorageProfile &profile, QWidget *parent = nullptr);

private:
    void refresh();

    SettingsContext m_context;
    ProfileOptionSaver m_saver;
    bool m_generate;
    bool m_upload;
    SettingsSwitchRow *m_generateRow;
    SettingsSwitchRow *m_uploadRow;
};

} // namespace halvane
