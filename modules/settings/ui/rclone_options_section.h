#pragma once

#include "settings/profile_option_saver.h"
#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsActionRow;
class SettingsSwitchRow;

// "Mount" and "Advanced" of S3 and hosted profiles: fast listings and the transfer time-outs.
class RcloneOptionsSection : public QWidget
{
    Q_OBJECT
public:
    RcloneOptionsSection(
        const SettingsContext &context, const StorageProfile &profile, QWidget *parent = nullptr);

    // The time-out dialog of uploads (true) or downloads.
    void editTimeout(bool upload);

private:
    void refresh();

    SettingsContext m_context;
    ProfileOptionSaver m_saver;
    SettingsSwitchRow *m_serverTime;
    SettingsActionRow *m_upload;
    SettingsActionRow *m_download;
};

} // namespace halvane
