#include "settings/upload_settings.h"

#include "profiles/profile_options.h"
#include "settings_fixture.h"
#include "support/fake_clock.h"

#include <QTest>

using namespace halvane;
using namespace halvane::test;

namespace {

class UploadSettingsTest : public ProfileStoreFixture
{
protected:
    void SetUp() override
    {
        ProfileStoreFixture::SetUp();
        storeAndSelect(s3Profile());
    }

    std::unique_ptr<UploadSettingsState> makeState()
    {
        auto state = std::make_unique<UploadSettingsState>(
            controller, *this->state.current(), SettingsFeedback(), clock);
        state->setRemoteRefresh([this](const StorageProfile &profile) {
            remade << profile;
            return QtFuture::makeReadyFuture(std::optional<QString>());
        });
        return state;
    }

    // Lets the store's worker and the continuations on this thread run a while: for what must not
    // have happened.
    void settle()
    {
        QTest::qWait(50);
        QCoreApplication::processEvents();
    }
    // Waits until the stored profile shows what it must.
    template <typename Check> void waitUntilStored(Check check)
    {
        // Until the save's continuation has also made the copy current.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const StorageProfile saved = stored();
                return check(saved) && state.current() == saved;
            },
            10000));
    }

    StorageProfile stored() const
    {
        const QList<StorageProfile> list = storedProfiles();
        EXPECT_EQ(list.size(), 1);
        return list.value(0);
    }

    FakeClock clock;
    QList<StorageProfile> remade;
};

} // namespace

TEST_F(UploadSettingsTest, OneDragStoresOnlyItsLastValueASecondAfterItEnds)
{
    auto upload = makeState();
    for (double value : { 15.0, 25.0, 40.0, 65.0 }) {
        upload->moveSlider(UploadSettingsState::Slider::partSize, value);
        clock.advance(std::chrono::milliseconds(300));
        settle();
        EXPECT_EQ(stored().multipartPartSize, std::nullopt) << "stored during the drag at " << value;
    }
    EXPECT_EQ(upload->sliderValue(UploadSettingsState::Slider::partSize), 65.0);
    clock.advance(std::chrono::milliseconds(1000));
    waitUntilStored([](const StorageProfile &p) { return p.multipartPartSize.has_value(); });
    EXPECT_EQ(stored().multipartPartSize, 65 * 1048576);
    EXPECT_EQ(state.current(), stored());
    ASSERT_EQ(remade.size(), 1);
    EXPECT_EQ(remade.first().multipartPartSize, 65 * 1048576);
}

TEST_F(UploadSettingsTest, EverySliderMovedWithinTheSecondKeepsItsValue)
{
    auto upload = makeState();
    upload->moveSlider(UploadSettingsState::Slider::transfers, 9);
    clock.advance(std::chrono::milliseconds(400));
    upload->moveSlider(UploadSettingsState::Slider::concurrency, 12);
    clock.advance(std::chrono::milliseconds(400));
    upload->moveSlider(UploadSettingsState::Slider::threshold, 110.4);
    clock.advance(std::chrono::milliseconds(1000));
    waitUntilStored([](const StorageProfile &p) { return p.multipartStartThreshold.has_value(); });
    const StorageProfile profile = stored();
    EXPECT_EQ(profile.concurrentUploadTransfers, 9);
    EXPECT_EQ(profile.multipartConcurrentPartUploads, 12);
    EXPECT_EQ(profile.multipartStartThreshold, qint64(110.4 * 1048576 + 0.5));
    EXPECT_EQ(profile.multipartPartSize, std::nullopt);
}

TEST_F(UploadSettingsTest, LeavingThePageStoresWhatWasStillPending)
{
    auto upload = makeState();
    upload->moveSlider(UploadSettingsState::Slider::transfers, 2);
    upload.reset();
    waitUntilStored([](const StorageProfile &p) { return p.concurrentUploadTransfers.has_value(); });
    EXPECT_EQ(stored().concurrentUploadTransfers, 2);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(UploadSettingsTest, MultipartSlidersDoNotMoveWhileMultipartIsOffAndDefaultsComeBack)
{
    auto upload = makeState();
    awaitFuture(upload->setMultipartEnabled(false));
    upload->moveSlider(UploadSettingsState::Slider::partSize, 50);
    EXPECT_EQ(upload->sliderValue(UploadSettingsState::Slider::partSize), 10);
    EXPECT_FALSE(stored().multipartUploadEnabled.value_or(true));
    EXPECT_TRUE(
        upload->multipartSubtitle().startsWith(QStringLiteral("File upload will use single request")));

    awaitFuture(upload->setDefaultMultipart());
    const StorageProfile profile = stored();
    EXPECT_EQ(profile.multipartUploadEnabled, true);
    EXPECT_EQ(profile.multipartConcurrentPartUploads, 5);
    EXPECT_EQ(profile.multipartPartSize, 10485760);
    EXPECT_EQ(profile.multipartStartThreshold, 220200960);
    EXPECT_EQ(upload->sliderValue(UploadSettingsState::Slider::threshold), 210);
    EXPECT_EQ(upload->multipartSubtitle(),
        QStringLiteral(
            "Files >= 210MB will be uploaded in 10MB chunks using 5 parallel workers. Increase chunk size "
            "and workers for higher throughput, decrease to lower memory usage. Multipart mode is "
            "mandatory for files > 5GB."));
}

TEST_F(UploadSettingsTest, ASectionNeverWritesBackAnOlderCopyOverAnotherSectionsChange)
{
    auto upload = makeState();
    // Another section stores a change of the same profile after this one was built.
    awaitFuture(controller.saveProfileOption(
        *state.current(), ProfileChanges().set(&StorageProfile::thumbnailRemoteSave, false)));
    awaitFuture(upload->setHeadSkipSameFiles(false));
    const StorageProfile profile = stored();
    EXPECT_EQ(profile.headSkipSameFilesEnabled, false);
    EXPECT_EQ(profile.thumbnailRemoteSave, false);
}

TEST_F(UploadSettingsTest, SyncFileUpdatesNeedsAStoredHostedAccount)
{
    QStringList errors;
    SettingsFeedback feedback;
    feedback.errorToast = [&](const QString &text) { errors << text; };
    UploadSettingsState upload(controller, *state.current(), feedback, clock);
    awaitFuture(upload.lookUpHostedAccount());
    EXPECT_EQ(upload.hostedAccountPresent(), false);
    awaitFuture(upload.setCrossDeviceSync(true));
    EXPECT_EQ(errors,
        QStringList {
            QStringLiteral("This features requires Halvane account in order to securely propagate your "
                           "sensitive data to other devices.") });
    EXPECT_EQ(stored().crossDeviceSyncEnabled, std::nullopt);
    EXPECT_EQ(upload.crossDeviceSubtitle(),
        QStringLiteral("Listing updates won't be automatically visible on your other devices"));
}
