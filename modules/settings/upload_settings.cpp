/*
 * Keeps the upload options that the section shows and writes changes to the profile. Setters
 * update the shown value, emit changed() and save through store(), whose future carries a failure
 * back to the caller. Slider moves instead set a dirty flag and share one delayed save,
 * savePendingSliders(), which flush() and the destructor bring forward. Where asked, store()
 * remakes the rclone remote after the save has succeeded.
 */
#include "settings/upload_settings.h"

#include "profiles/profile_controller.h"
#include "profiles/profile_options.h"
#include "rclone/remotes/managed_remotes.h"
#include "settings/cleanup_jobs.h"
#include "settings/while_alive.h"

#include <QtConcurrent>

#include <cmath>

namespace halvane {

namespace {

// Maps transfers, concurrency, partSize and threshold to 0 to 3. m_values and m_dirty, including
// the initial values in the header, follow this order, so reordering the enum means reordering
// them.
int index(UploadSettingsState::Slider slider)
{
    return static_cast<int>(slider);
}

qint64 rounded(double value)
{
    return static_cast<qint64>(std::llround(value));
}

} // namespace

UploadSettingsState::UploadSettingsState(ProfileController &controller, const StorageProfile &profile,
    SettingsFeedback feedback, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_saver(controller, profile)
    , m_feedback(std::move(feedback))
    , m_debouncer(std::chrono::seconds(1), clock)
    , m_refresh(&refreshRcloneRemotesForProfileAsync)
{
    copyFrom(profile);
    // These two are set from the profile only here; copyFrom() leaves them out, so restoring the
    // multipart defaults does not touch them.
    m_headSkip = headSkipSameFilesEnabled(profile);
    m_crossDeviceSync = crossDeviceSyncEnabledOrDefault(profile);
}

UploadSettingsState::~UploadSettingsState()
{
    flush();
}

void UploadSettingsState::copyFrom(const StorageProfile &profile)
{
    m_multipart = multipartUploadEnabled(profile);
    m_values[index(Slider::transfers)] = double(concurrentUploadTransfers(profile));
    m_values[index(Slider::concurrency)] = double(multipartConcurrency(profile));
    // Sizes are stored in bytes but shown in MiB: 10485760 becomes 10.
    m_values[index(Slider::partSize)] = double(multipartPartSize(profile)) / double(kMiB);
    m_values[index(Slider::threshold)] = double(multipartStartThreshold(profile)) / double(kMiB);
}

QFuture<void> UploadSettingsState::lookUpHostedAccount()
{
    // The worker lambda captures nothing, so the state is touched only in the UI continuation.
    // Until that has run, m_hostedPresent is empty and counts as no account.
    return QtConcurrent::run([] {
        return ProfileStore().findStoredManagedProfile().has_value();
    }).then(uiContext(), whileAlive(this, [this](bool present) {
        m_hostedPresent = present;
        Q_EMIT changed();
    }));
}

double UploadSettingsState::sliderValue(Slider slider) const
{
    return m_values[index(slider)];
}

bool UploadSettingsState::showsHeadSkip() const
{
    return !isRcloneProfile(profile());
}

QString UploadSettingsState::headSkipSubtitle() const
{
    if (!m_headSkip)
        return QStringLiteral("File will be uploaded regardless if already exists. Might use more data.");
    return QStringLiteral(
               "Skip file upload if size and modification time matches. Requires additional request. "
               "Doesn't apply to files below ")
        + decimalByteSizeText(10000);
}

QString UploadSettingsState::multipartSubtitle() const
{
    if (!m_multipart)
        return QStringLiteral(
            "File upload will use single request upload. Generated ETag will match file MD5 hash. "
            "Multipart mode is mandatory for files > 5GB.");
    return QStringLiteral("Files >= ") + QString::number(rounded(sliderValue(Slider::threshold)))
        + QStringLiteral("MB will be uploaded in ") + QString::number(rounded(sliderValue(Slider::partSize)))
        + QStringLiteral("MB chunks using ") + QString::number(rounded(sliderValue(Slider::concurrency)))
        + QStringLiteral(
            " parallel workers. Increase chunk size and workers for higher throughput, decrease to "
            "lower memory usage. Multipart mode is mandatory for files > 5GB.");
}

QString UploadSettingsState::crossDeviceSubtitle() const
{
    if (m_hostedPresent == true && crossDeviceSyncEnabledOrDefault(profile()))
        return QStringLiteral("Listing updates will be sent to/from your other devices immediately");
    return QStringLiteral("Listing updates won't be automatically visible on your other devices");
}

QFuture<void> UploadSettingsState::store(const ProfileChanges &changes, bool remakeRemote)
{
    QFuture<StorageProfile> saved = m_saver.save(changes);
    if (!remakeRemote)
        return saved.then([](const StorageProfile &) {});
    // Bound to the application, not to this section: a save flushed as the page closes still
    // remakes the remote.
    RemoteRefresh refresh = m_refresh;
    SettingsFeedback feedback = m_feedback;
    // The remake gets the profile as stored, so it has to follow the save, and a failed save skips
    // it. unwrap() flattens the nested future, so the next step receives the notice itself.
    return saved.then(uiContext(), [refresh](const StorageProfile &stored) { return refresh(stored); })
        .unwrap()
        .then(uiContext(), [feedback](const std::optional<QString> &notice) {
            if (notice)
                feedback.showWarningToast(*notice, 10000);
        });
}

QFuture<void> UploadSettingsState::setHeadSkipSameFiles(bool enabled)
{
    m_headSkip = enabled;
    Q_EMIT changed();
    return store(ProfileChanges().set(&StorageProfile::headSkipSameFilesEnabled, enabled), false);
}

void UploadSettingsState::moveSlider(Slider slider, double value)
{
    if (slider != Slider::transfers && !m_multipart)
        return;
    m_values[index(slider)] = value;
    // Marks first and schedules after, since savePendingSliders() picks its fields by these flags.
    // Moving transfers and then part size before the save runs gives one save with both.
    m_dirty[index(slider)] = true;
    Q_EMIT changed();
    m_debouncer.schedule([this] { savePendingSliders(); });
}

void UploadSettingsState::flush()
{
    m_debouncer.flush();
}

void UploadSettingsState::savePendingSliders()
{
    ProfileChanges changes;
    bool remake = false;
    // Reads and clears the flag together, so a move made after this point marks the slider again
    // and goes into the next save.
    const auto take = [this](Slider slider) {
        const bool dirty = m_dirty[index(slider)];
        m_dirty[index(slider)] = false;
        return dirty;
    };
    if (take(Slider::transfers))
        changes.set(&StorageProfile::concurrentUploadTransfers, rounded(sliderValue(Slider::transfers)));
    if (take(Slider::concurrency))
        changes.set(
            &StorageProfile::multipartConcurrentPartUploads, rounded(sliderValue(Slider::concurrency)));
    // Multiplied before rounding, so fractions of a MiB survive as whole bytes: 7.5 becomes
    // 7864320.
    if (take(Slider::partSize)) {
        changes.set(
            &StorageProfile::multipartPartSize, rounded(sliderValue(Slider::partSize) * double(kMiB)));
        remake = true;
    }
    if (take(Slider::threshold)) {
        changes.set(
            &StorageProfile::multipartStartThreshold, rounded(sliderValue(Slider::threshold) * double(kMiB)));
        remake = true;
    }
    // Happens, for instance, when a default button cleared the flags after a save had been
    // scheduled.
    if (changes.isEmpty())
        return;
    SettingsFeedback feedback = m_feedback;
    // No caller holds this future, so a failure is reported here. feedback is captured by copy
    // because the destructor's flush can start a save that ends after this object is gone.
    store(changes, remake).onFailed([feedback](const std::exception &error) {
        feedback.showErrorToast(QStringLiteral("Failed: ") + QString::fromUtf8(error.what()));
    });
}

QFuture<void> UploadSettingsState::setDefaultTransfers()
{
    // A save still waiting for this slider would only store 4 again, so its mark is removed.
    m_dirty[index(Slider::transfers)] = false;
    m_values[index(Slider::transfers)] = 4;
    Q_EMIT changed();
    return store(ProfileChanges().set(&StorageProfile::concurrentUploadTransfers, qint64(4)), true);
}

QFuture<void> UploadSettingsState::setMultipartEnabled(bool enabled)
{
    m_multipart = enabled;
    Q_EMIT changed();
    return store(ProfileChanges().set(&StorageProfile::multipartUploadEnabled, enabled), true);
}

QFuture<void> UploadSettingsState::setDefaultMultipart()
{
    for (Slider slider : { Slider::concurrency, Slider::partSize, Slider::threshold })
        m_dirty[index(slider)] = false;
    const ProfileChanges defaults = ProfileChanges()
                                        .set(&StorageProfile::multipartUploadEnabled, true)
                                        .set(&StorageProfile::multipartConcurrentPartUploads, qint64(5))
                                        .set(&StorageProfile::multipartPartSize, qint64(10485760))
                                        .set(&StorageProfile::multipartStartThreshold, qint64(220200960));
    QFuture<void> stored = store(defaults, true);
    // Reads the defaults back from profile(), which requires that the saver's profile already
    // holds them once store() returns. 220200960 bytes then show as 210.
    copyFrom(profile());
    Q_EMIT changed();
    return stored;
}

QFuture<void> UploadSettingsState::setCrossDeviceSync(bool enabled)
{
    // An unanswered lookup is refused like a missing account, while turning sync off needs
    // neither.
    if (enabled && m_hostedPresent != true) {
        m_feedback.showErrorToast(
            QStringLiteral("This features requires Halvane account in order to securely "
                           "propagate your sensitive data to other devices."));
        // Nothing changed in the state; the signal makes the section's refresh() put the switch
        // back.
        Q_EMIT changed();
        return QtFuture::makeReadyFuture();
    }
    m_crossDeviceSync = enabled;
    Q_EMIT changed();
    // The hook runs only after the save succeeded, so replication is not started for an option
    // that was not stored.
    return store(ProfileChanges().set(&StorageProfile::crossDeviceSyncEnabled, enabled), false)
        .then(uiContext(), whileAlive(this, [this, enabled] {
            if (m_replicationHook)
                m_replicationHook(enabled);
        }));
}

} // namespace halvane
