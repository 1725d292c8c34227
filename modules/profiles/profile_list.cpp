#include "profiles/profile_list.h"

#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"

#include <algorithm>

namespace halvane {

using Json = nlohmann::ordered_json;

QByteArray profileListToJson(const ProfileList &list)
{
    Json profiles = Json::array();
    for (const StorageProfile &profile : list.profiles)
        profiles.push_back(profile.toJson());
    Json json = Json::object();
    json["profiles"] = std::move(profiles);
    return QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

ProfileList profileListFromJson(const Json &json)
{
    if (!json.is_object())
        throw ProfileError(QStringLiteral("Invalid profile list: not a JSON object"));
    const auto it = json.find("profiles");
    if (it == json.end() || !it->is_array())
        throw ProfileError(QStringLiteral("Invalid profile list: \"profiles\" must be an array"));
    ProfileList list;
    for (const Json &element : *it) {
        if (!element.is_object())
            throw ProfileError(QStringLiteral("Invalid profile list: an entry is not an object"));
        list.profiles.append(StorageProfile::fromJson(element));
    }
    return list;
}

ProfileList profileListFromJsonText(const QByteArray &text)
{
    const Json json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded())
        throw ProfileError(QStringLiteral("Invalid profile list: not valid JSON"));
    return profileListFromJson(json);
}

void removeProfilesWithSameId(
    QList<StorageProfile> &list, const StorageProfile &profile, bool dedupeWithoutKey)
{
    const auto identity = dedupeWithoutKey ? profileIdWithoutEncryptionKey : profileId;
    const QString id = identity(profile);
    list.removeIf([&](const StorageProfile &stored) { return identity(stored) == id; });
}

void addProfileToList(QList<StorageProfile> &list, const StorageProfile &profile, bool dedupeWithoutKey)
{
    removeProfilesWithSameId(list, profile, dedupeWithoutKey);
    list.append(profile);
}

bool isProfileOfHostedUser(const StorageProfile &profile, const QString &userId)
{
    return profile.managedUserId == userId;
}

StorageProfile rcloneRemoteProfileFromParameters(const QString &remoteName, const QJsonObject &parameters)
{
    const QJsonValue type = parameters.value(QLatin1String("type"));
    return newRcloneRemoteProfile(
        remoteName, type.isString() ? std::optional<QString>(type.toString()) : std::nullopt);
}

QList<StorageProfile> listPickerProfiles(const QList<StorageProfile> &savedProfiles,
    const QJsonObject &rcloneDump, const std::optional<StorageProfile> &currentProfile)
{
    return pickerProfiles(
        savedProfiles, rcloneDump, currentProfile,
        [](const QJsonObject &parameters) {
            return parameters.value(QLatin1String("x_managed_by")).toString().toLower()
                == QLatin1String("halvane");
        },
        [](const QString &a, const QString &b) { return a < b; });
}

QList<StorageProfile> pickerProfiles(const QList<StorageProfile> &savedProfiles,
    const QJsonObject &rcloneDump, const std::optional<StorageProfile> &currentProfile,
    const std::function<bool(const QJsonObject &parameters)> &isAppMade,
    const std::function<bool(const QString &a, const QString &b)> &nameLess)
{
    QList<StorageProfile> result;
    for (const StorageProfile &profile : savedProfiles) {
        if (!profile.rcloneRemoteName)
            result.append(profile);
    }
    for (auto it = rcloneDump.begin(); it != rcloneDump.end(); ++it) {
        const QJsonObject parameters = it.value().toObject();
        if (!isAppMade(parameters))
            result.append(rcloneRemoteProfileFromParameters(it.key(), parameters));
    }

    const std::optional<QString> currentId
        = currentProfile ? std::optional<QString>(profileId(*currentProfile)) : std::nullopt;
    struct Keyed
    {
        StorageProfile profile;
        bool isCurrent;
        QString managedUserId;
        QString name;
    };
    QList<Keyed> keyed;
    for (const StorageProfile &profile : result) {
        const QString name = profile.bucketName.isEmpty() ? profile.rcloneRemoteName.value_or(QString())
                                                          : profile.bucketName;
        keyed.append({ profile, currentId && profileId(profile) == *currentId,
            profile.managedUserId.value_or(QString()), name.toLower() });
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&nameLess](const Keyed &a, const Keyed &b) {
        if (a.isCurrent != b.isCurrent)
            return a.isCurrent;
        if (a.managedUserId != b.managedUserId)
            return a.managedUserId > b.managedUserId;
        return nameLess(a.name, b.name);
    });
    QList<StorageProfile> sorted;
    for (const Keyed &k : keyed)
        sorted.append(k.profile);
    return sorted;
}

} // namespace halvane
