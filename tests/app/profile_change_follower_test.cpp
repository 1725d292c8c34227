// The current connection's setting changes reach their dependants once, and only those that
// change what the listings and remotes show.
#include "profile_change_follower.h"

#include "profiles/profile_state.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Profiles made here share everything but the bucket, so the last step of the test tells a switch
// from a setting change by the bucket alone.
StorageProfile connection(const QString &bucket)
{
    StorageProfile p(
        bucket, QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("http://127.0.0.1:9"));
    p.host = QStringLiteral("127.0.0.1");
    p.port = 9;
    p.useSSL = false;
    return p;
}

} // namespace

TEST(ProfileChangeFollower, NameChangesRemakeTheRemotesAndReloadOtherChangesDoNot)
{
    ProfileState state;
    const StorageProfile plain = connection(QStringLiteral("b"));
    state.setProfilesAndCurrent({ plain }, plain);
    int reloads = 0;
    QList<StorageProfile> remade;
    // The callbacks hold references to the two locals above. The follower is declared last and so
    // destroyed first, while they still exist.
    ProfileChangeFollower::Dependants dependants;
    dependants.reloadOpenListings = [&] { ++reloads; };
    dependants.refreshRemotes = [&](const StorageProfile &profile) { remade << profile; };
    ProfileChangeFollower follower(state, dependants);

    const struct
    {
        const char *what;
        ProfileChanges change;
        // True asks for exactly one reload and for the new profile as the last one remade; false
        // asks only that no reload came.
        bool follows;
    } cases[] = {
        { "md5 check", ProfileChanges().set(&StorageProfile::md5VerificationEnabled, true), false },
        { "encryption", ProfileChanges().set(&StorageProfile::encryptionKey, QStringLiteral("cHc=")), true },
        { "filename encryption", ProfileChanges().set(&StorageProfile::filepathEncryptionEnabled, true),
            true },
        { "V2", ProfileChanges().set(&StorageProfile::v2CipherEnabled, true), true },
        { "versioning", ProfileChanges().set(&StorageProfile::supportVersioning, true), true },
        { "upload transfers", ProfileChanges().set(&StorageProfile::concurrentUploadTransfers, qint64(3)),
            false },
    };
    for (const auto &c : cases) {
        const int before = reloads;
        // Changes pile up, since each copy starts from the current profile: the versioning case
        // still carries the key and V2. Only one field differs from the step before.
        const StorageProfile next = state.current()->copyWith(c.change);
        state.setCurrent(next);
        EXPECT_EQ(reloads - before, c.follows ? 1 : 0) << c.what;
        if (c.follows) {
            ASSERT_FALSE(remade.isEmpty()) << c.what;
            EXPECT_EQ(remade.last(), next) << c.what;
        }
    }
    EXPECT_TRUE(ProfileChangeFollower::namesChanged(
        plain, plain.copyWith(ProfileChanges().set(&StorageProfile::v2CipherEnabled, true))));
    // Versioning reloads the listings in the loop above, yet it is no change of names.
    EXPECT_FALSE(ProfileChangeFollower::namesChanged(
        plain, plain.copyWith(ProfileChanges().set(&StorageProfile::supportVersioning, true))));

    // A switch to another connection is not a change of this one.
    const int before = reloads;
    // This profile also lacks the encryption, V2 and versioning switched on by the loop. Those
    // differences would reload within one connection but must not across two.
    state.setCurrent(connection(QStringLiteral("other")));
    EXPECT_EQ(reloads, before);
}
