#pragma once

#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsActionRow;
class SettingsSwitchRow;

// "Mount": the application-wide mount preferences and the mount commands.
struct StorageProfile;

class MountSettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit MountSettingsSection(const SettingsContext &context, QWidget *parent = nullptr);

    void chooseCacheMode();
    // "Start mount": for an S3 profile of AWS or iDrive e2 whose server-side encryption was never
    // answered, asks first (the managed remote must match the bucket) and stores an answer; a
    // dismissed question still mounts.
    void startMount();

private:
    void mountAfterStoring(const StorageProfile &current, bool kmsEncryption);
    void refresh();

    SettingsContext m_context;
    SettingsSwitchRow *m_afterStart;
    SettingsActionRow *m_cacheMode;
};

} // namespace halvane
