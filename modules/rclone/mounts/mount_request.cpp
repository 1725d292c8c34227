/*
 * Carries a mount request between JSON and rclone. toJson writes a request and fromJson rebuilds
 * it, with the cache mode travelling by name; rcloneMountArguments turns a request into the
 * arguments of rclone's call, where the mode becomes a number. An unset useServerTime survives the
 * JSON round trip as a missing key, and only an explicit true reaches rclone.
 */
#include "rclone/mounts/mount_request.h"

#include "rclone/daemon/rclone_error.h"

namespace halvane {

QJsonObject MountRequest::toJson() const
{
    QJsonObject json {
        { QStringLiteral("mountSubject"), mountSubject },
        { QStringLiteral("mountPoint"), mountPoint },
        { QStringLiteral("volumeName"), volumeName },
        { QStringLiteral("vfsCacheMode"), enumToName(vfsCacheMode) },
        { QStringLiteral("networkMode"), networkMode },
    };
    if (useServerTime)
        json.insert(QStringLiteral("useServerTime"), *useServerTime);
    return json;
}

// Starts from the struct's defaults. A missing key and a value of another type fail alike in
// text(), since neither is a string, while an empty text passes. networkMode and useServerTime
// never throw: without a JSON bool the first becomes false and the second stays unset.
MountRequest MountRequest::fromJson(const QJsonObject &json)
{
    const auto text = [&json](const char *key) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isString())
            throw RcloneError(QStringLiteral("The mount request has no text \"%1\"").arg(QLatin1String(key)));
        return value.toString();
    };
    MountRequest request;
    request.mountSubject = text("mountSubject");
    request.mountPoint = text("mountPoint");
    request.volumeName = text("volumeName");
    const QString mode = text("vfsCacheMode");
    bool found = false;
    for (const VFSCacheMode member : enumMembers<VFSCacheMode>()) {
        if (enumToName(member) == mode) {
            request.vfsCacheMode = member;
            found = true;
        }
    }
    if (!found)
        throw RcloneError(QStringLiteral("Unknown cache mode \"%1\"").arg(mode));
    request.networkMode = json.value(QStringLiteral("networkMode")).toBool();
    const QJsonValue serverTime = json.value(QStringLiteral("useServerTime"));
    if (serverTime.isBool())
        request.useServerTime = serverTime.toBool();
    return request;
}

// The cast passes on the enumerator's own value, so renumbering VFSCacheMode would silently change
// what rclone is told, though not the names used in the JSON.
int vfsCacheModeNumber(VFSCacheMode mode)
{
    return static_cast<int>(mode);
}

QJsonObject rcloneMountArguments(const MountRequest &request)
{
    QJsonObject args {
        { QStringLiteral("fs"), request.mountSubject },
        { QStringLiteral("mountPoint"), request.mountPoint },
        { QStringLiteral("mountOpt"),
            QJsonObject { { QStringLiteral("NetworkMode"), request.networkMode },
                { QStringLiteral("VolumeName"), request.volumeName } } },
        { QStringLiteral("vfsOpt"),
            QJsonObject { { QStringLiteral("CacheMode"), vfsCacheModeNumber(request.vfsCacheMode) },
                { QStringLiteral("Links"), true }, { QStringLiteral("FastFingerprint"), true } } },
    };
    if (request.useServerTime.value_or(false))
        args.insert(QStringLiteral("_config"), QJsonObject { { QStringLiteral("UseServerModTime"), true } });
    return args;
}

} // namespace halvane
