#pragma once

#include "core/util/clock.h"
#include "settings/profile_option_saver.h"
#include "settings/settings_debouncer.h"
#include "settings/settings_feedback.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

namespace halvane {

// The upload options of a profile as the upload section edits them. The four sliders show their
// value at once and share one debounced save (1 s); every slider moved since the last save is
// stored by it, so moving one slider never drops another's change, and flush() stores what is
// still pending when the page is left. Lives on the UI thread.
class UploadSettingsState : public QObject
{
    Q_OBJECT

public:
    enum class Slider { transfers, concurrency, partSize, threshold };
    // Remakes the app-made remote after a change of its chunk settings; defaults to
    // refreshRcloneRemotesForProfileAsync.
    using RemoteRefresh = std::function<QFuture<std::optional<QString>>(const StorageProfile &)>;

    UploadSettingsState(ProfileController &controller, const StorageProfile &profile,
        SettingsFeedback feedback = {}, Clock &clock = systemClock(), QObject *parent = nullptr);
    // Stores what is still pending.
    ~UploadSettingsState() override;

    void setRemoteRefresh(RemoteRefresh refresh) { m_refresh = std::move(refresh); }
    // Looks the stored hosted profile up on a worker.
    QFuture<void> lookUpHostedAccount();

    const StorageProfile &profile() const { return m_saver.profile(); }
    bool headSkipSameFiles() const { return m_headSkip; }
    bool multipartEnabled() const { return m_multipart; }
    double sliderValue(Slider slider) const;
    bool crossDeviceSync() const { return m_crossDeviceSync; }
    std::optional<bool> hostedAccountPresent() const { return m_hostedPresent; }
    bool showsHeadSkip() const;

    QString headSkipSubtitle() const;
    QString multipartSubtitle() const;
    QString crossDeviceSubtitle() const;

    QFuture<void> setHeadSkipSameFiles(bool enabled);
    // Shown at once; stored by the debounced save. Ignored for the multipart sliders while
    // multipart is off.
    void moveSlider(Slider slider, double value);
    void flush();
    QFuture<void> setDefaultTransfers();
    QFuture<void> setMultipartEnabled(bool enabled);
    QFuture<void> setDefaultMultipart();
    // Refused with the account toast when turning on without a hosted account.
    QFuture<void> setCrossDeviceSync(bool enabled);
    // The replication receiver of the browser: started on true, torn down on false.
    void setReplicationHook(std::function<void(bool)> hook) { m_replicationHook = std::move(hook); }

Q_SIGNALS:
    void changed();

private:
    void copyFrom(const StorageProfile &profile);
    QFuture<void> store(const ProfileChanges &changes, bool remakeRemote);
    void savePendingSliders();

    ProfileOptionSaver m_saver;
    SettingsFeedback m_feedback;
    SettingsDebouncer m_debouncer;
    RemoteRefresh m_refresh;
    std::function<void(bool)> m_replicationHook;
    bool m_headSkip = true;
    bool m_multipart = true;
    double m_values[4] = { 4, 5, 10, 210 };
    bool m_dirty[4] = { false, false, false, false };
    bool m_crossDeviceSync = true;
    std::optional<bool> m_hostedPresent;
};

} // namespace halvane
