/*
 * Declares a settings widget with three switch rows, one action row and a note label, whose
 * private methods ask questions and refresh the rows while the encryption state lives in a
 * separate object readable through state().
 */
#pragma once

#include "settings/ui/settings_context.h"

#include <QLabel>
#include <QWidget>

namespace halvane {

class EncryptionSettingsState;

class SettingsActionRow;
class SettingsSwitchRow;
class StorageProfile;

// "Privacy": end-to-end encryption, file-name encryption, the V2 cipher and the key.
class EncryptionSettingsSection : public QWidget
{
    Q_OBJECT
public:
    EncryptionSettingsSection(
        const SettingsContext &context, const StorageProfile &profile, QWidget *parent = nullptr);

    EncryptionSettingsState *state() const { return m_state; }

private:
    void refresh();
    void askEnable();
    void askPassword();
    void askDisable();
    void askFilename(bool on);
    void askV2(bool on);
    void showKey();

    // A copy, but the controller, settings and dialogs inside it are plain pointers, so those
    // objects must outlive their use here.
    SettingsContext m_context;
    EncryptionSettingsState *m_state;
    SettingsSwitchRow *m_e2ee;
    SettingsSwitchRow *m_filename;
    SettingsSwitchRow *m_v2;
    SettingsActionRow *m_key;
    QLabel *m_keysNote;
};

} // namespace halvane
