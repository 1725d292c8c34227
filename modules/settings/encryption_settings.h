#pragma once

#include "profiles/storage_profile.h"
#include "settings/settings_feedback.h"

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

class ProfileController;

// The parameters of the crypt remote that encrypts an rclone profile's remote.
QJsonObject rcloneCryptRemoteConfig(const QString &remoteName, const QString &password);

// The end-to-end settings of the current profile as the encryption section shows and changes
// them. S3 and hosted profiles change their record; an rclone profile gets a crypt remote over its
// remote and the application switches to it. Lives on the UI thread; every operation's future
// fails with the step's error (the section shows it) and leaves the later steps undone.
class EncryptionSettingsState : public QObject
{
    Q_OBJECT

public:
    // Remakes the app-made rclone remotes after a change; gives a notice to show when rclone
    // cannot serve the profile any more. Defaults to refreshRcloneRemotesForProfileAsync.
    using RemoteRefresh = std::function<QFuture<std::optional<QString>>(const StorageProfile &)>;

    EncryptionSettingsState(ProfileController &controller, StorageProfile profile,
        SettingsFeedback feedback = {}, QObject *parent = nullptr);

    void setRemoteRefresh(RemoteRefresh refresh) { m_refresh = std::move(refresh); }

    // Reads the rclone configuration for an rclone profile; ready at once for the others.
    QFuture<void> load();

    const StorageProfile &profile() const { return m_profile; }
    bool encryptionEnabled() const { return m_encryptionEnabled; }
    bool filenameEncryptionEnabled() const { return m_filenameEncryptionEnabled; }
    bool v2Enabled() const { return m_v2Enabled; }
    bool editable() const { return m_editable; }
    std::optional<QString> cryptReferencedFrom() const { return m_cryptReferencedFrom; }
    std::optional<QString> cryptPointingTo() const { return m_cryptPointingTo; }
    // The stored keys of an imported crypt remote decide the contents, not the shown password.
    bool storedKeysOverridePassword() const;

    QString encryptionSubtitle() const;
    QString filenameSubtitle() const;
    QString v2Subtitle() const;
    // The password as typed, decoded from the profile's encryptionKey.
    QString encryptionPassword() const;

    QFuture<void> enableE2ee(const QString &password);
    QFuture<void> disableE2ee();
    QFuture<void> enableV2Cipher();
    QFuture<void> disableV2Cipher();
    QFuture<void> enableFilenameEncryption();
    QFuture<void> disableFilenameEncryption();

Q_SIGNALS:
    void changed();

private:
    QFuture<void> setFilenameEncryption(bool enabled);
    QFuture<void> refreshRemotes(const StorageProfile &profile);
    QFuture<StorageProfile> saveRecord(const StorageProfile &updated);
    void adopt(const StorageProfile &profile);

    ProfileController &m_controller;
    StorageProfile m_profile;
    SettingsFeedback m_feedback;
    RemoteRefresh m_refresh;
    bool m_encryptionEnabled = false;
    bool m_filenameEncryptionEnabled = false;
    bool m_v2Enabled = false;
    bool m_editable = true;
    std::optional<QString> m_cryptReferencedFrom;
    std::optional<QString> m_cryptPointingTo;
};

} // namespace halvane
