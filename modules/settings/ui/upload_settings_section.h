/*
 * Declares the upload section, whose rows display an UploadSettingsState and send edits to it.
 */
#pragma once

#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsSliderRow;
class SettingsSwitchRow;
class StorageProfile;
class UploadSettingsState;

// "Upload": skipping unchanged files, parallel transfers, multipart sizes, listing updates.
class UploadSettingsSection : public QWidget
{
    Q_OBJECT
public:
    UploadSettingsSection(
        const SettingsContext &context, const StorageProfile &profile, QWidget *parent = nullptr);

    UploadSettingsState *state() const { return m_state; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    SettingsContext m_context;
    // Child of this widget, so Qt deletes it with the section, and its destructor flushes pending
    // sliders.
    UploadSettingsState *m_state;
    SettingsSwitchRow *m_headSkip;
    SettingsSliderRow *m_transfers;
    SettingsSwitchRow *m_multipart;
    // Order is concurrency, part size, threshold; the constructor and refresh() rely on it.
    SettingsSliderRow *m_sliders[3];
    SettingsSwitchRow *m_crossDevice;
};

} // namespace halvane
