#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_list.h"
#include "sample_profiles.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace halvane;
using halvane::test::s3;

namespace {

QStringList namesOf(const QList<StorageProfile> &list)
{
    QStringList names;
    for (const StorageProfile &p : list)
        names << (p.rcloneRemoteName ? *p.rcloneRemoteName : p.bucketName);
    return names;
}

} // namespace

TEST(ProfileList, JsonRoundTrip)
{
    StorageProfile rclone = newRcloneRemoteProfile(QStringLiteral("gdrive"), QStringLiteral("drive"));
    rclone.useSSL = true;
    rclone.port = 443;
    const ProfileList list { { s3("a"), rclone } };
    const QByteArray text = profileListToJson(list);
    EXPECT_TRUE(text.startsWith(R"({"profiles":[{"bucketName":"a",)"));
    EXPECT_EQ(profileListFromJsonText(text), list);
    EXPECT_EQ(profileListFromJsonText(R"({"profiles":[]})"), ProfileList {});
}

TEST(ProfileList, OneBadEntryFailsTheWholeList)
{
    for (const char *text :
        {
            R"({})",
            R"({"profiles":{}})",
            R"({"profiles":[1]})",
            R"({"profiles":[{"bucketName":"a","keyId":"k","applicationKey":"s","endpoint":"e"},{"bucketName":"b"}]})",
            R"([])",
            R"(not json)",
        })
        EXPECT_THROW(profileListFromJsonText(text), ProfileError) << text;
}

TEST(ProfileList, AddingReplacesTheSameIdentityAndMovesItToTheEnd)
{
    QList<StorageProfile> list { s3("a"), s3("b"), s3("c") };
    StorageProfile renamed = s3("a");
    renamed.profileName = QStringLiteral("Renamed");
    addProfileToList(list, renamed, false);
    EXPECT_EQ(namesOf(list), (QStringList { "b", "c", "a" }));
    EXPECT_EQ(list.last().profileName, QStringLiteral("Renamed"));

    // Another password is another identity, unless the key is left out.
    addProfileToList(list, s3("b", "pw"), false);
    EXPECT_EQ(namesOf(list), (QStringList { "b", "c", "a", "b" }));
    addProfileToList(list, s3("b", "pw2"), true);
    EXPECT_EQ(namesOf(list), (QStringList { "c", "a", "b" }));
    EXPECT_EQ(profileId(list.last()), profileId(s3("b", "pw2")));

    removeProfilesWithSameId(list, s3("c"), false);
    EXPECT_EQ(namesOf(list), (QStringList { "a", "b" }));
}

TEST(ProfileList, HostedUserMatch)
{
    StorageProfile hosted = s3("bucket");
    EXPECT_FALSE(isProfileOfHostedUser(hosted, QStringLiteral("u1")));
    hosted.managedUserId = QStringLiteral("u1");
    EXPECT_TRUE(isProfileOfHostedUser(hosted, QStringLiteral("u1")));
    EXPECT_FALSE(isProfileOfHostedUser(hosted, QStringLiteral("u2")));
}

TEST(ProfileList, PickerListsSavedThenUserRemotesInOrder)
{
    StorageProfile hosted = s3("bucket");
    hosted.managedUserId = QStringLiteral("user-1");
    const QList<StorageProfile> saved {
        s3("Zeta"),
        s3("alpha"),
        hosted,
        newRcloneRemoteProfile(QStringLiteral("saved-remote"), std::nullopt),
    };
    const QJsonObject dump = QJsonDocument::fromJson(R"({
        "Box": {"type": "box"},
        "halvane_auto_x": {"type": "s3", "x_managed_by": "Halvane"},
        "mine": {"type": "sftp", "x_managed_by": "someone"},
        "beta": {"type": "local"}
    })")
                                 .object();

    const QList<StorageProfile> picked = listPickerProfiles(saved, dump, s3("Zeta"));
    EXPECT_EQ(namesOf(picked), (QStringList { "Zeta", "bucket", "alpha", "beta", "Box", "mine" }));
    EXPECT_EQ(picked[3].rcloneRemoteType, QStringLiteral("local"));
    EXPECT_EQ(picked[3].bucketName, QString());

    EXPECT_EQ(
        namesOf(listPickerProfiles(saved, {}, std::nullopt)), (QStringList { "bucket", "alpha", "Zeta" }));
}
