/*
 * Holds the state behind the encryption settings of one storage profile and carries out the
 * changes to it. Profiles on an rclone remote get their encryption from a crypt remote in rclone's
 * configuration, read in load() and created in enableE2ee(); for other profiles it is stored in
 * the profile record. Changes to such a record follow one path: take the controller's latest
 * version, save it with the changed fields, adopt the result, then refresh the rclone remotes. The
 * steps are chained futures, so a failed step skips the plain continuations after it and reaches
 * the caller through the returned future.
 */
#include "settings/encryption_settings.h"

#include "core/logging/logger.h"
#include "crypto/encryption_config.h"
#include "profiles/apply_encryption_password.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_options.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/remotes/managed_remotes.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "settings/while_alive.h"

#include <QtConcurrent>

namespace halvane {

namespace {

Logger &instanceLogger()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Remote names may come with rclone's trailing colon: "gdrive:" and "gdrive" both give "gdrive".
QString withoutTrailingColon(QString text)
{
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

} // namespace

// Parameters for a crypt remote layered over remoteName, which gets the colon that makes it an
// rclone path. The password goes in as typed; enableE2ee() asks rclone to obscure it through the
// options of the create call.
QJsonObject rcloneCryptRemoteConfig(const QString &remoteName, const QString &password)
{
    return QJsonObject {
        { QStringLiteral("type"), QStringLiteral("crypt") },
        { QStringLiteral("remote"), remoteName + u':' },
        { QStringLiteral("password"), password },
        { QStringLiteral("filename_encryption"), QStringLiteral("standard") },
        { QStringLiteral("directory_name_encryption"), QStringLiteral("true") },
        { QStringLiteral("suffix"), QStringLiteral("none") },
        { QStringLiteral("filename_encoding"), QStringLiteral("base64") },
    };
}

EncryptionSettingsState::EncryptionSettingsState(
    ProfileController &controller, StorageProfile profile, SettingsFeedback feedback, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_profile(std::move(profile))
    , m_feedback(std::move(feedback))
    , m_refresh(&refreshRcloneRemotesForProfileAsync)
{
    // For an rclone profile the record says nothing about encryption, so the flags are left alone
    // here until load() has read rclone's configuration. Unset options count as off.
    if (!isRcloneProfile(m_profile)) {
        m_encryptionEnabled = m_profile.encryptionKey.has_value();
        m_filenameEncryptionEnabled = m_profile.filepathEncryptionEnabled.value_or(false);
        m_v2Enabled = m_profile.v2CipherEnabled.value_or(false);
    }
}

// Must run before the flags mean anything for an rclone profile; for other profiles it is finished
// at once, as the constructor has set them.
QFuture<void> EncryptionSettingsState::load()
{
    if (!isRcloneProfile(m_profile))
        return QtFuture::makeReadyFuture();
    const QString remote = *m_profile.rcloneRemoteName;
    // The worker's lambda captures only a copy of the name, so it does not depend on this object
    // while it runs. Members are touched only in the continuation.
    return runInRcloneWorker([remote] {
        return findCryptLayout(rcloneRemotesConfig(getRcloneBridge()), remote);
    }).then(uiContext(), whileAlive(this, [this, remote](const std::optional<RcloneCryptLayout> &layout) {
        // No crypt remote involves this one: the flags stay as they are and no signal is sent.
        if (!layout)
            return;
        if (layout->cryptRemote == remote)
            m_cryptReferencedFrom = layout->cryptRemote;
        else
            m_cryptPointingTo = layout->wrappedRemote;
        m_encryptionEnabled = true;
        m_filenameEncryptionEnabled = layout->filenamesEncrypted;
        m_v2Enabled = layout->cipherVersion2;
        // An existing crypt layout is shown but not changed from here.
        m_editable = false;
        Q_EMIT changed();
    }));
}

bool EncryptionSettingsState::storedKeysOverridePassword() const
{
    // The qualifier is needed: unqualified, the name would find this member, which takes no
    // argument, and the call would not compile.
    return halvane::storedKeysOverridePassword(m_profile);
}

// Where a crypt remote was found, its text takes precedence over the plain on and off texts, so
// the flag is looked at last.
QString EncryptionSettingsState::encryptionSubtitle() const
{
    if (m_cryptPointingTo)
        return QStringLiteral("Crypt configuration pointing to: '") + withoutTrailingColon(*m_cryptPointingTo)
            + u'\'';
    if (m_cryptReferencedFrom)
        return QStringLiteral("Crypt configuration referenced from: '")
            + withoutTrailingColon(*m_cryptReferencedFrom) + u'\'';
    if (m_encryptionEnabled)
        return QStringLiteral(
            "Uploaded files are encrypted using Rclone compatible cipher before leaving this device");
    return QStringLiteral("Turn on to encrypt your file contents before uploading");
}

QString EncryptionSettingsState::filenameSubtitle() const
{
    return m_filenameEncryptionEnabled
        ? QStringLiteral("Uploaded file and directory names are encrypted using Rclone compatible cipher")
        : QStringLiteral("Turn on to encrypt your file and directory names before uploading");
}

QString EncryptionSettingsState::v2Subtitle() const
{
    return m_v2Enabled ? QStringLiteral("Turn off to maintain compatibility with an Rclone crypt V1")
                       : QStringLiteral("Turn on to enable secure sharing");
}

// The key field holds the password's UTF-8 bytes in Base64, so "YWJj" reads back as "abc". Without
// a key the result is empty.
QString EncryptionSettingsState::encryptionPassword() const
{
    if (!m_profile.encryptionKey)
        return {};
    return QString::fromUtf8(QByteArray::fromBase64(m_profile.encryptionKey->toLatin1()));
}

// Emits changed() itself. Flags set before the call are covered by that signal; flags set after it
// need one of their own.
void EncryptionSettingsState::adopt(const StorageProfile &profile)
{
    m_profile = profile;
    Q_EMIT changed();
}

// A notice from the refresh is only a warning: it is shown and the future still succeeds. An
// exception from the refresh passes on to the caller.
QFuture<void> EncryptionSettingsState::refreshRemotes(const StorageProfile &profile)
{
    return m_refresh(profile).then(
        uiContext(), whileAlive(this, [this](const std::optional<QString> &notice) {
            if (notice)
                m_feedback.showWarningToast(*notice, 10000);
        }));
}

QFuture<void> EncryptionSettingsState::enableE2ee(const QString &password)
{
    // Reported through the future and not thrown directly, so callers have one place to handle
    // errors.
    if (password.isEmpty())
        return QtFuture::makeExceptionalFuture(
            std::make_exception_ptr(std::invalid_argument("Please enter password")));

    if (isRcloneProfile(m_profile)) {
        const QString remote = *m_profile.rcloneRemoteName;
        // The new remote stands beside the old one: "gdrive" stays and "crypt_gdrive" is added
        // over it.
        const QString cryptName = QStringLiteral("crypt_") + remote;
        const QJsonObject parameters = rcloneCryptRemoteConfig(remote, password);
        return runInRcloneWorker([cryptName, parameters] {
            RcloneBridge &bridge = getRcloneBridge();
            RcloneConfigOptions options;
            options.obscure = true;
            // Errors in the reply are raised; a reply without one must still have made the remote.
            rcloneConfigCreate(bridge, cryptName, QStringLiteral("crypt"), parameters, options);
            const QJsonObject made = rcloneRemotesConfig(bridge).value(cryptName).toObject();
            if (made.value(QStringLiteral("type")).toString() != QLatin1String("crypt"))
                throw RcloneError(
                    QStringLiteral("The crypt remote ") + cryptName + QStringLiteral(" was not created"));
        })
            .then(uiContext(),
                whileAlive(this,
                    [this, cryptName] {
                        // These flags mirror the parameters sent: standard filename encryption is
                        // on.
                        m_encryptionEnabled = true;
                        m_filenameEncryptionEnabled = true;
                        m_v2Enabled = false;
                        Q_EMIT changed();
                        m_feedback.showToast(
                            QStringLiteral("Crypt (") + cryptName + QStringLiteral(") entry configured."));
                        // This branch saves nothing into m_profile; encryption takes effect by
                        // switching to a profile on the new crypt remote. The lambda returns a
                        // future, so unwrap() is needed to make the outer one wait for the switch.
                        return m_controller.switchProfile(
                            newRcloneRemoteProfile(cryptName, QStringLiteral("crypt")));
                    }))
            .unwrap();
    }

    // One save from the current record (other sections' changes kept): the password, V2 and
    // filename encryption together, then the remotes are remade for it.
    return encryptionPasswordFields(password)
        .then(uiContext(),
            whileAlive(this,
                [this](const EncryptionPasswordFields &fields) {
                    // The latest record is fetched here, after the password fields are ready, so
                    // changes saved while they were being computed are not overwritten.
                    const StorageProfile updated = m_controller.latestVersionOf(m_profile).copyWith(
                        ProfileChanges()
                            .set(&StorageProfile::encryptionKey, fields.encryptionKey)
                            .set(&StorageProfile::rcloneDerivedKey, fields.rcloneDerivedKey)
                            .set(&StorageProfile::v2CipherEnabled, true)
                            .set(&StorageProfile::filepathEncryptionEnabled, true));
                    return saveRecord(updated);
                }))
        .unwrap()
        .then(uiContext(),
            whileAlive(this,
                [this](const StorageProfile &saved) {
                    // Set only once the save has succeeded, and before adopt(), whose signal then
                    // shows all three together.
                    m_encryptionEnabled = true;
                    m_v2Enabled = true;
                    m_filenameEncryptionEnabled = true;
                    adopt(saved);
                    m_feedback.reload();
                    m_feedback.showToast(QStringLiteral("E2EE enabled"), 4000);
                    instanceLogger().info(QStringLiteral("E2EE enabled"));
                    // Reload and toast do not wait for the remotes, but the returned future does.
                    return refreshRemotes(saved);
                }))
        .unwrap();
}

QFuture<StorageProfile> EncryptionSettingsState::saveRecord(const StorageProfile &updated)
{
    // The password is part of an S3 connection's identity: the record replaces every entry of
    // the same connection whatever its password.
    return m_controller
        .saveAndSelectProfile(updated, MergeOptions { .dedupeWithoutKey = true, .requireStoredList = true })
        .then([updated] { return updated; });
}

QFuture<void> EncryptionSettingsState::disableE2ee()
{
    // Key and derived key are cleared together, as they belong to the same password. The V2 option
    // is not touched and keeps its value for a later use.
    const StorageProfile updated = m_controller.latestVersionOf(m_profile).copyWith(
        ProfileChanges()
            .set(&StorageProfile::encryptionKey, std::nullopt)
            .set(&StorageProfile::rcloneDerivedKey, std::nullopt)
            .set(&StorageProfile::filepathEncryptionEnabled, false));
    return saveRecord(updated)
        .then(uiContext(),
            whileAlive(this,
                [this](const StorageProfile &p2) {
                    instanceLogger().info(QStringLiteral("E2EE disabled"));
                    m_encryptionEnabled = false;
                    m_filenameEncryptionEnabled = false;
                    adopt(p2);
                    // The reload waits for the refresh here, unlike in enableE2ee(), and does not
                    // happen if the refresh fails.
                    return refreshRemotes(p2).then(
                        uiContext(), whileAlive(this, [this] { m_feedback.reload(); }));
                }))
        .unwrap();
}

QFuture<void> EncryptionSettingsState::enableV2Cipher()
{
    // A cipher option leaves the password alone, so it goes through saveProfileOption() and not
    // through saveRecord() with its special merge rules.
    return m_controller
        .saveProfileOption(m_controller.latestVersionOf(m_profile),
            ProfileChanges().set(&StorageProfile::v2CipherEnabled, true))
        .then(uiContext(),
            whileAlive(this,
                [this](const StorageProfile &p2) {
                    m_v2Enabled = true;
                    adopt(p2);
                    m_feedback.showToast(QStringLiteral("V2 cipher enabled"), 4000);
                    return refreshRemotes(p2).then(uiContext(),
                        whileAlive(this, [] { instanceLogger().info(QStringLiteral("V2 cipher enabled")); }));
                }))
        .unwrap();
}

QFuture<void> EncryptionSettingsState::disableV2Cipher()
{
    return m_controller
        .saveProfileOption(m_controller.latestVersionOf(m_profile),
            ProfileChanges().set(&StorageProfile::v2CipherEnabled, false))
        .then(uiContext(),
            whileAlive(this,
                [this](const StorageProfile &p2) {
                    adopt(p2);
                    return refreshRemotes(p2).then(uiContext(), whileAlive(this, [this] {
                        instanceLogger().info(QStringLiteral("V2 cipher disabled"));
                        // Cleared only after the remotes are refreshed. The signal from adopt()
                        // still goes out with the old flag, hence the second changed().
                        m_v2Enabled = false;
                        Q_EMIT changed();
                    }));
                }))
        .unwrap();
}

// Shared by both directions. The record is saved and adopted first, the remotes are refreshed
// next, and the flag follows last.
QFuture<void> EncryptionSettingsState::setFilenameEncryption(bool enabled)
{
    return m_controller
        .saveProfileOption(m_controller.latestVersionOf(m_profile),
            ProfileChanges().set(&StorageProfile::filepathEncryptionEnabled, enabled))
        .then(uiContext(),
            whileAlive(this,
                [this](const StorageProfile &p2) {
                    adopt(p2);
                    return refreshRemotes(p2);
                }))
        .unwrap()
        .then(uiContext(), whileAlive(this, [this, enabled] {
            // Not covered by the signal from adopt(), which was sent before the refresh, so it is
            // announced separately. Turning the option off shows no toast.
            m_filenameEncryptionEnabled = enabled;
            Q_EMIT changed();
            m_feedback.reload();
            if (enabled)
                m_feedback.showToast(QStringLiteral("Filename encryption enabled"));
        }));
}

QFuture<void> EncryptionSettingsState::enableFilenameEncryption()
{
    return setFilenameEncryption(true);
}

QFuture<void> EncryptionSettingsState::disableFilenameEncryption()
{
    return setFilenameEncryption(false);
}

} // namespace halvane
