#pragma once

#include "profiles/storage_profile.h"

#include <QJsonObject>
#include <QList>

namespace halvane {

// The stored profiles in stored order; its JSON form is {"profiles": [...]}.
struct ProfileList
{
    QList<StorageProfile> profiles;

    bool operator==(const ProfileList &other) const = default;
};

QByteArray profileListToJson(const ProfileList &list);
// Throws ProfileError when the value of "profiles" is missing or not an array, an element is not
// an object, or any profile fails to read: one bad profile fails the whole list.
ProfileList profileListFromJson(const nlohmann::ordered_json &json);
// The same from the stored text; text that is not a JSON object fails too.
ProfileList profileListFromJsonText(const QByteArray &text);

// Drops every profile with the identity of the given one: profileIdWithoutEncryptionKey with
// dedupeWithoutKey, else profileId.
void removeProfilesWithSameId(
    QList<StorageProfile> &list, const StorageProfile &profile, bool dedupeWithoutKey);
// removeProfilesWithSameId, then appends the profile at the end.
void addProfileToList(QList<StorageProfile> &list, const StorageProfile &profile, bool dedupeWithoutKey);

bool isProfileOfHostedUser(const StorageProfile &profile, const QString &userId);

// The profile of an rclone remote of the configuration dump, typed when its parameters say a type.
StorageProfile rcloneRemoteProfileFromParameters(const QString &remoteName, const QJsonObject &parameters);

// The profiles a folder picker offers: the saved ones that are not rclone profiles, then one per
// remote of the rclone configuration dump (remote name to parameter object) that Halvane did not
// make; the current profile first, then hosted profiles, then by lower-case bucket or remote name.
QList<StorageProfile> listPickerProfiles(const QList<StorageProfile> &savedProfiles,
    const QJsonObject &rcloneDump, const std::optional<StorageProfile> &currentProfile);

// The picker list with the caller's test for remotes Halvane made and its order of the lower-case
// names; listPickerProfiles is this with the "x_managed_by" text test and code-unit order.
QList<StorageProfile> pickerProfiles(const QList<StorageProfile> &savedProfiles,
    const QJsonObject &rcloneDump, const std::optional<StorageProfile> &currentProfile,
    const std::function<bool(const QJsonObject &parameters)> &isAppMade,
    const std::function<bool(const QString &a, const QString &b)> &nameLess);

} // namespace halvane
