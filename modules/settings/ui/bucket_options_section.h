#pragma once

#include "settings/profile_option_saver.h"
#include "settings/ui/settings_context.h"

#include <QWidget>

#include <optional>

namespace halvane {

class SettingsActionRow;
class SettingsSwitchRow;

// "Bucket" of a plain S3 profile: versioning, MD5 verification, storage class, SSE answer.
class BucketOptionsSection : public QWidget
{
    Q_OBJECT
public:
    BucketOptionsSection(
        const SettingsContext &context, const StorageProfile &profile, QWidget *parent = nullptr);

    // Turning on runs the 5 s check and asks when it does not say "enabled".
    void setVersioning(bool on);
    bool versioning() const { return m_versioning; }

private:
    void applyVersioning(bool on);
    void answerVersioningCheck(const std::optional<bool> &result);
    void refresh();
    void editStorageClass();
    void askSse();

    SettingsContext m_context;
    ProfileOptionSaver m_saver;
    bool m_versioning;
    bool m_md5;
    bool m_kms;
    QString m_storageClass;
    SettingsSwitchRow *m_versioningRow;
    SettingsSwitchRow *m_md5Row;
    SettingsActionRow *m_classRow;
    SettingsSwitchRow *m_sseRow;
};

} // namespace halvane
