#include "core/network/client_identity.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_storage_error.h"
#include "profiles/no_current_profile_error.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "profiles/secrets/secure_storage_notice.h"
#include "sample_profiles.h"
#include "support/test_env.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace halvane;
using halvane::test::s3;

namespace {

// Waits for the future while the event loop runs, then rethrows its failure.
template <typename T> void await(QFuture<T> future)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000));
    future.waitForFinished();
}

class ProfileControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(backend);
    }

    std::shared_ptr<InMemorySecureBackend> backend;
    ProfileState state;
    ProfileController controller { state };
};

} // namespace

TEST_F(ProfileControllerTest, SwitchingResetsStoresSelectsAndNotifiesOnce)
{
    await(controller.addProfilesToStore({ s3("a"), s3("b") }));
    QStringList steps;
    QPromise<void> slowReset;
    controller.addResetHook([&] {
        steps << QStringLiteral("watchers");
        slowReset.start();
        QTimer::singleShot(20, [&] {
            steps << QStringLiteral("watchers stopped");
            slowReset.finish();
        });
        return slowReset.future();
    });
    controller.addResetHook([&] {
        steps << QStringLiteral("browser");
        return QtFuture::makeReadyFuture();
    });
    controller.addSwitchHook([&](const StorageProfile &profile) {
        steps << QStringLiteral("after:") + profile.bucketName
                + (state.current() == profile ? " current" : " not current");
        return QtFuture::makeReadyFuture();
    });
    QSignalSpy changed(&state, &ProfileState::changed);
    QSignalSpy switched(&controller, &ProfileController::profileSwitched);

    await(controller.switchProfile(s3("a")));

    EXPECT_EQ(steps, (QStringList { "watchers", "watchers stopped", "browser", "after:a current" }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(switched.count(), 1);
    EXPECT_EQ(state.current(), s3("a"));
    EXPECT_EQ(state.profiles().last(), s3("a"));
    EXPECT_EQ(backend->values().value(QStringLiteral("selectedCredentialsId")), profileId(s3("a")));
}

TEST_F(ProfileControllerTest, AFailedResetStopsTheSwitch)
{
    controller.addResetHook([]() -> QFuture<void> { throw ProfileError(QStringLiteral("watcher stuck")); });
    QSignalSpy changed(&state, &ProfileState::changed);
    QFuture<void> future = controller.switchProfile(s3("a"));
    EXPECT_THROW(await(future), ProfileError);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(state.current().has_value());
    EXPECT_FALSE(backend->values().contains(QStringLiteral("profiles")));
}

TEST_F(ProfileControllerTest, StoreFailureLeavesTheStateAsItWas)
{
    await(controller.saveAndSelectProfile(s3("a")));
    backend->setFailing(true);
    QSignalSpy changed(&state, &ProfileState::changed);
    EXPECT_THROW(await(controller.saveAndSelectProfile(s3("b"))), SecureStorageError);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(state.current(), s3("a"));
}

TEST_F(ProfileControllerTest, ResultsReachTheStateInTheOrderAsked)
{
    QList<QFuture<void>> futures;
    for (int i = 0; i < 20; ++i)
        futures << controller.addProfilesToStore({ s3(QStringLiteral("p%1").arg(i)) });
    for (const QFuture<void> &future : futures)
        await(future);
    EXPECT_EQ(state.profiles().size(), 20);
    EXPECT_EQ(state.profiles().last().bucketName, QStringLiteral("p19"));
}

TEST_F(ProfileControllerTest, SetCurrentIfSameIdReplacesOnlyTheSameProfile)
{
    QSignalSpy changed(&state, &ProfileState::changed);
    EXPECT_FALSE(controller.setCurrentProfileIfSameId(s3("a")));
    EXPECT_EQ(changed.count(), 0);

    await(controller.saveAndSelectProfile(s3("a")));
    StorageProfile refreshed = s3("a");
    refreshed.storageUsageCurrentBytes = 42;
    EXPECT_TRUE(controller.setCurrentProfileIfSameId(refreshed));
    EXPECT_EQ(state.current()->storageUsageCurrentBytes, 42);
    EXPECT_FALSE(controller.setCurrentProfileIfSameId(s3("b")));
    EXPECT_EQ(state.current()->bucketName, QStringLiteral("a"));
}

// Usage figures fetched for one profile come back after the user chose another: they are stored
// with their profile and the choice stands.
TEST_F(ProfileControllerTest, ABackgroundUpdateNeverTakesTheSelectionBack)
{
    await(controller.saveAndSelectProfile(s3("a")));
    StorageProfile counted = s3("a");
    counted.storageUsageCurrentBytes = 42;
    // The user's switch is on its way to the store when the figures arrive.
    const QFuture<void> switched = controller.saveAndSelectProfile(s3("b"));
    const QFuture<void> stored = controller.storeBackgroundUpdate(counted, { .requireStoredList = true });
    await(switched);
    await(stored);
    EXPECT_EQ(state.current()->bucketName, QStringLiteral("b"));
    const auto a = std::find_if(state.profiles().cbegin(), state.profiles().cend(),
        [](const StorageProfile &p) { return p.bucketName == QStringLiteral("a"); });
    ASSERT_NE(a, state.profiles().cend());
    EXPECT_EQ(a->storageUsageCurrentBytes, 42);

    // While it is still the current one, the update reaches it.
    counted.storageUsageCurrentBytes = 7;
    await(controller.saveAndSelectProfile(s3("a")));
    await(controller.storeBackgroundUpdate(counted, { .requireStoredList = true }));
    EXPECT_EQ(state.current()->storageUsageCurrentBytes, 7);
}

TEST_F(ProfileControllerTest, OptionSaversStoreTheCopyAndRefreshTheCurrentProfile)
{
    await(controller.saveAndSelectProfile(s3("a")));
    await(controller.saveProfileKmsAnswer(s3("a"), true));
    await(controller.saveProfileStorageClass(s3("a"), QStringLiteral("GLACIER")));
    EXPECT_EQ(state.current()->storageClass, QStringLiteral("GLACIER"));
    EXPECT_FALSE(state.current()->kmsEncryption.has_value())
        << "each saver starts from the profile it is given";
    EXPECT_EQ(state.profiles().size(), 1);
    EXPECT_EQ(state.profiles().first().storageClass, QStringLiteral("GLACIER"));
}

TEST_F(ProfileControllerTest, DeletingTheCurrentProfileClearsTheSelection)
{
    await(controller.addProfilesToStore({ s3("a"), s3("b") }));
    await(controller.saveAndSelectProfile(s3("a")));
    QSignalSpy changed(&state, &ProfileState::changed);
    await(controller.deleteStoredProfile(s3("b")));
    EXPECT_EQ(state.current(), s3("a"));
    await(controller.deleteStoredProfile(s3("a")));
    EXPECT_FALSE(state.current().has_value());
    EXPECT_TRUE(state.profiles().isEmpty());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_THROW(state.requireCurrent(), NoCurrentProfileError);
}

TEST_F(ProfileControllerTest, LoadFindsTheSelectedProfile)
{
    ProfileStore().addProfilesToStore({ s3("a"), s3("b") });
    backend->write(QStringLiteral("selectedCredentialsId"), profileId(s3("b")));
    await(controller.loadStoredProfiles());
    EXPECT_EQ(state.profiles().size(), 2);
    EXPECT_EQ(state.current(), s3("b"));
}

TEST(CurrentProfile, ProcessWideStateAndCacheTimestamp)
{
    setSecureBackend(std::make_shared<InMemorySecureBackend>());
    setSharedPreferences(
        PreferencesStore::open(test::makeTempDir() + QStringLiteral("/shared_preferences.json")));
    ProfileController controller;
    EXPECT_THROW(currentProfile(), NoCurrentProfileError);
    EXPECT_FALSE(lastCacheRefreshTimestamp().has_value());
    EXPECT_FALSE(isExternalProfile());

    await(controller.saveAndSelectProfile(s3("a")));
    EXPECT_EQ(currentProfile(), s3("a"));
    EXPECT_FALSE(lastCacheRefreshTimestamp().has_value());
    sharedPreferences()->setInt(cacheRefreshTimestampKey(s3("a")), 1700000000123);
    EXPECT_EQ(lastCacheRefreshTimestamp(), 1700000000123);
    setSharedPreferences(nullptr);

    // The user agent's question: external S3 and rclone profiles are external, the hosted one is not.
    EXPECT_TRUE(isExternalProfile());
    StorageProfile hosted = s3(QStringLiteral("bucket"));
    hosted.managedUserId = QStringLiteral("0b7e4a52-8f0c-4f7e-9d1a-3c5b2e6f7a81");
    await(controller.saveAndSelectProfile(hosted));
    EXPECT_FALSE(isExternalProfile());
    await(controller.saveAndSelectProfile(newRcloneRemoteProfile(QStringLiteral("gdrive"), std::nullopt)));
    EXPECT_TRUE(isExternalProfile());
}

TEST(SecureStorageNotice, ShownOnlyInTheFallbackUntilAcknowledged)
{
    EXPECT_FALSE(secureStorageNoticeNeeded(std::nullopt, std::nullopt));
    EXPECT_FALSE(secureStorageNoticeNeeded(true, std::nullopt));
    EXPECT_TRUE(secureStorageNoticeNeeded(false, std::nullopt));
    EXPECT_TRUE(secureStorageNoticeNeeded(false, false));
    EXPECT_FALSE(secureStorageNoticeNeeded(false, true));
}
