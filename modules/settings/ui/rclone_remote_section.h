#pragma once

#include "profiles/storage_profile.h"
#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

// "Misc" of a plain S3 profile: the rclone remote name for use outside the application.
class RcloneRemoteSection : public QWidget
{
    Q_OBJECT
public:
    RcloneRemoteSection(
        const SettingsContext &context, const StorageProfile &profile, QWidget *parent = nullptr);

    void copyRemoteName();

private:
    SettingsContext m_context;
    StorageProfile m_profile;
};

} // namespace halvane
