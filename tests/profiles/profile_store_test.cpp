/*
 * Exercises ProfileStore against an in-memory secure backend, checking what it returns and what
 * text it leaves under each key. The store is never handed the backend: SetUp installs it with
 * setSecureBackend, and the store reaches it from there. Some tests drive the store and then
 * inspect the raw keys, while others plant raw values first and watch how the store reacts.
 * Between them they fix the rules for missing, corrupt and unreachable storage, for replacing
 * entries by identity, and for merges from several threads.
 */
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_storage_error.h"
#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_list.h"
#include "profiles/profile_store.h"
#include "sample_profiles.h"

#include <gtest/gtest.h>

#include <thread>

using namespace halvane;
using halvane::test::s3;

namespace {

class ProfileStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // gtest constructs the fixture, store included, before SetUp runs, so these tests rely on
        // the store looking up the backend when it is called and not when it is built.
        backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(backend);
    }

    std::optional<QString> stored(const char *key) const
    {
        // The hash is kept in a local so that the iterator below stays valid until the value has
        // been copied out.
        const QHash<QString, QString> values = backend->values();
        const auto it = values.constFind(QString::fromLatin1(key));
        return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    // Gives the bucket names in stored order, which the merge tests depend on. The "profiles" key
    // must exist, because the optional is dereferenced without a check.
    QStringList storedBuckets() const
    {
        QStringList names;
        for (const StorageProfile &p : profileListFromJsonText(stored("profiles")->toUtf8()).profiles)
            names << p.bucketName;
        return names;
    }

    std::shared_ptr<InMemorySecureBackend> backend;
    ProfileStore store;
};

} // namespace

TEST_F(ProfileStoreTest, NothingStoredReadsAsEmpty)
{
    EXPECT_TRUE(store.listStoredProfiles().isEmpty());
    EXPECT_FALSE(store.findStoredManagedProfile().has_value());
    const ProfileStore::Selection selection = store.loadSelection();
    EXPECT_TRUE(selection.profiles.isEmpty());
    EXPECT_FALSE(selection.current.has_value());
}

TEST_F(ProfileStoreTest, MergeWithoutAStoredListStartsEmptyUnlessTheListIsRequired)
{
    try {
        // With requireStoredList a missing list is an error instead of a fresh start. The message
        // is matched by its beginning only.
        store.addProfilesToStore({ s3("a") }, { .requireStoredList = true });
        FAIL() << "merge should be refused";
    } catch (const ProfileError &error) {
        EXPECT_TRUE(error.message().startsWith(
            QLatin1String("Empty profiles, shouldn't happen, concurrency issue? ")));
    }
    // The refused merge must not leave even an empty list behind, or the next required merge would
    // find one.
    EXPECT_FALSE(stored("profiles").has_value());

    const QList<StorageProfile> written = store.addProfilesToStore({ s3("a"), s3("b") });
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(storedBuckets(), (QStringList { "a", "b" }));
    EXPECT_EQ(store.listStoredProfiles(), written);
}

TEST_F(ProfileStoreTest, MergeReplacesByIdentity)
{
    store.addProfilesToStore({ s3("a"), s3("b", "old") });
    StorageProfile a = s3("a");
    a.profileName = QStringLiteral("A");
    store.addProfilesToStore({ a }, { .requireStoredList = true });
    // A replaced profile does not keep its place: the old "a" is taken out of a, b and the new one
    // goes to the end, giving b, a.
    EXPECT_EQ(storedBuckets(), (QStringList { "b", "a" }));

    // A changed password, saved with both flags, replaces the connection instead of adding one.
    store.addProfilesToStore({ s3("b", "new") }, { .dedupeWithoutKey = true, .requireStoredList = true });
    const QList<StorageProfile> list = store.listStoredProfiles();
    // Before this merge the list is b(old), a. Matching without the encryption key lets b(new)
    // replace b(old) at the end, so the size stays 2 and the last entry carries the new key.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.last().encryptionKey, s3("b", "new").encryptionKey);
}

TEST_F(ProfileStoreTest, SaveAndSelectStoresTheIdAndDropsTheLegacyKey)
{
    store.saveAndSelectProfile(s3("a"));
    EXPECT_EQ(stored("selectedCredentialsId"), profileId(s3("a")));
    EXPECT_FALSE(stored("credentials").has_value());

    // Planted by hand so that the second save has a legacy value to remove.
    backend->write(QStringLiteral("credentials"), QStringLiteral("{}"));
    store.saveAndSelectProfile(s3("b"));
    EXPECT_FALSE(stored("credentials").has_value());
    EXPECT_EQ(stored("selectedCredentialsId"), profileId(s3("b")));

    const ProfileStore::Selection selection = store.loadSelection();
    EXPECT_EQ(selection.profiles.size(), 2);
    // Only an id is stored as the selection, so loadSelection has to find the full profile in the
    // list through it.
    EXPECT_EQ(selection.current, s3("b"));
}

TEST_F(ProfileStoreTest, SelectedIdWithoutMatchGivesNoCurrentProfile)
{
    store.addProfilesToStore({ s3("a") });
    backend->write(QStringLiteral("selectedCredentialsId"), QStringLiteral("gone"));
    const ProfileStore::Selection selection = store.loadSelection();
    EXPECT_EQ(selection.profiles.size(), 1);
    // A selection that points at no listed profile is not an error; the list is still returned.
    EXPECT_FALSE(selection.current.has_value());
}

TEST_F(ProfileStoreTest, ACorruptListFailsEveryReadAndIsNotOverwritten)
{
    // This is valid JSON, but the entry lacks keyId, applicationKey and endpoint, so reading the
    // profile fails and not the parsing of the text.
    const QString corrupt = QStringLiteral(R"({"profiles":[{"bucketName":"a"}]})");
    backend->write(QStringLiteral("profiles"), corrupt);
    EXPECT_THROW(store.listStoredProfiles(), ProfileError);
    EXPECT_THROW(store.loadSelection(), ProfileError);
    EXPECT_THROW(store.addProfilesToStore({ s3("b") }), ProfileError);
    EXPECT_THROW(store.deleteStoredProfile(s3("a"), false), ProfileError);
    // Merge and delete must read the old list before writing; a failed read then leaves the text
    // exactly as it was instead of replacing the user's connections.
    EXPECT_EQ(stored("profiles"), corrupt);
}

TEST_F(ProfileStoreTest, StoreFailuresReachTheCaller)
{
    backend->setFailing(true);
    // Backend trouble keeps its own type and is not turned into a ProfileError, so callers can
    // tell it from a corrupt list.
    EXPECT_THROW(store.listStoredProfiles(), SecureStorageError);
    EXPECT_THROW(store.addProfilesToStore({ s3("a") }), SecureStorageError);
}

TEST_F(ProfileStoreTest, DeleteDropsTheProfileAndTheSelectionWhenCurrent)
{
    // With no stored list the result is nullopt, which differs from the empty list returned after
    // the last profile is deleted.
    EXPECT_FALSE(store.deleteStoredProfile(s3("a"), false).has_value());
    store.addProfilesToStore({ s3("a"), s3("b") });
    store.saveAndSelectProfile(s3("a"));

    // The flag tells the store whether the profile is the current one; with false the selected id
    // stays.
    const auto afterOther = store.deleteStoredProfile(s3("b"), false);
    ASSERT_TRUE(afterOther.has_value());
    EXPECT_EQ(afterOther->size(), 1);
    EXPECT_TRUE(stored("selectedCredentialsId").has_value());

    const auto afterCurrent = store.deleteStoredProfile(s3("a"), true);
    ASSERT_TRUE(afterCurrent.has_value());
    EXPECT_TRUE(afterCurrent->isEmpty());
    EXPECT_FALSE(stored("selectedCredentialsId").has_value());
    // Deleting the last profile writes an empty list and keeps the key.
    EXPECT_EQ(stored("profiles"), QStringLiteral(R"({"profiles":[]})"));
}

TEST_F(ProfileStoreTest, OverlappingMergesKeepEveryProfile)
{
    // Each merge is a read, a change and a write, so without a lock around all three one thread
    // would overwrite another's addition. The names t0-0 to t7-9 are all different, so identity
    // matching removes none and 8 * 10 = 80 profiles must remain.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i)
                store.addProfilesToStore({ s3(QStringLiteral("t%1-%2").arg(t).arg(i)) });
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(store.listStoredProfiles().size(), kThreads * kPerThread);
}
