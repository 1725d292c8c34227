#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace halvane {

// Enumerations shared across features whose member names are stored or sent (preferences,
// database rows, JSON, routes, notification payloads, rclone requests). A member is stored as
// its bare name, exactly as written in EnumNames below; the declaration order is binding where
// code tests members by position. A C++ keyword gets a trailing underscore ("delete" is delete_).

// "accessType" of a hosted storage access key; read_write is the initial choice
enum class AccessType { read, write, read_write };

// "sourceAccountType" and "dstAccountType" of a sync task
enum class AccountType { external_s3, managed, rclone };

// key of the menus of the embedded app configuration
enum class MenuPosition { aboutSection };

// context-menu actions of entries; remove is the "Remove" item that deletes
enum class DriveContextAction {
    open,
    preview,
    previewAsText,
    playMultiple,
    shareableLink,
    rename,
    move,
    delete_,
    restoreVersion,
    deleteForever,
    deleteVersionsForever,
    remove,
    download,
    downloadZip,
    showVersions,
    toggleOffline,
    showInfo
};

// which object versions a version listing keeps
enum class VersionType { only_latest, all_except_latest };

// route query "column"; "orderBy" of the offline-files query
enum class EntrySortColumn { name, fileSize, type, updatedAt };

// route query "dir"; "orderDir" of the offline-files query
enum class EntrySortDirection { asc, desc };

// direction of a transfer
enum class TransferDirection { upload, download };

// preference "fileListMode"
enum class FileListMode { list, grid, compact_list };

// size of a file-type icon
enum class SvgFileTypeThumbSize { tiny, small, big };

// preference "themeMode"
enum class ThemeModeCustom { system, light, dark, black };

// context menu of one object version
enum class VersionContextAction { open, preview, previewAsText, download, delete_, restore };

// state of the photo backup
enum class BackupProgressEnum { idle, inProgress };

// "selection" of a backup album, stored as its position
enum class BackupSelection { none, select, exclude };

// preference "vfsCacheMode"; the mount's VFS cache mode
enum class VFSCacheMode { off, minimal, writes, full };

// payload of a desktop notification
enum class NotificationAction { sync, media_backup, transfers };

// header actions of the connections page
enum class MenuProfileExternalActions {
    open_doc_s3,
    open_doc_rclone,
    delete_profile_s3,
    delete_profile_rclone,
    import_configuration_s3,
    import_configuration_rclone,
    export_configuration_s3,
    export_configuration_rclone,
    manage_accounts
};

// the "Sessions" entry of the hosted-account header menu
enum class HeaderMenu { nothing };

// menu of a hosted-account profile
enum class MenuProfileItem { sessions, buckets, apikeys };

// menu of an external S3 profile
enum class S3ExternalProfileItem { set_custom_name, import_bucket };

// menu of an rclone profile
enum class RcloneProfileItem { rename_config, ini_export };

// "mode" of a sync task
enum class SyncModeRclone { copy, sync, move, bisync };

// "operationType" of copy, move and sync jobs
enum class EntryOperationKind { move, copy, sync, rename, upload };

// part of the transfer identity
enum class FileTransferType { download, upload, backup, offline, zip };

// status of a queued transfer
enum class TransferQueueStatus { queued, waiting, inProgress, completed, error, canceled, stopped };

// Raised when a stored name matches no member; never a silent default.
class UnknownEnumNameError : public std::runtime_error
{
public:
    UnknownEnumNameError(std::string_view enumName, const QString &name);

    QString message() const { return m_message; }

private:
    explicit UnknownEnumNameError(const QString &message);

    QString m_message;
};

// The printable enumeration name and the member names in declaration order.
template <typename E> struct EnumNames;

template <> struct EnumNames<AccessType>
{
    static constexpr std::string_view type = "AccessType";
    static constexpr std::array<std::string_view, 3> members { "read", "write", "read_write" };
};

template <> struct EnumNames<AccountType>
{
    static constexpr std::string_view type = "AccountType";
    static constexpr std::array<std::string_view, 3> members { "external_s3", "managed", "rclone" };
};

template <> struct EnumNames<MenuPosition>
{
    static constexpr std::string_view type = "MenuPosition";
    static constexpr std::array<std::string_view, 1> members { "aboutSection" };
};

template <> struct EnumNames<DriveContextAction>
{
    static constexpr std::string_view type = "DriveContextAction";
    static constexpr std::array<std::string_view, 17> members { "open", "preview", "previewAsText",
        "playMultiple", "shareableLink", "rename", "move", "delete", "restoreVersion", "deleteForever",
        "deleteVersionsForever", "remove", "download", "downloadZip", "showVersions", "toggleOffline",
        "showInfo" };
};

template <> struct EnumNames<VersionType>
{
    static constexpr std::string_view type = "VersionType";
    static constexpr std::array<std::string_view, 2> members { "only_latest", "all_except_latest" };
};

template <> struct EnumNames<EntrySortColumn>
{
    static constexpr std::string_view type = "EntrySortColumn";
    static constexpr std::array<std::string_view, 4> members { "name", "fileSize", "type", "updatedAt" };
};

template <> struct EnumNames<EntrySortDirection>
{
    static constexpr std::string_view type = "EntrySortDirection";
    static constexpr std::array<std::string_view, 2> members { "asc", "desc" };
};

template <> struct EnumNames<TransferDirection>
{
    static constexpr std::string_view type = "OperationType";
    static constexpr std::array<std::string_view, 2> members { "upload", "download" };
};

template <> struct EnumNames<FileListMode>
{
    static constexpr std::string_view type = "FileListMode";
    static constexpr std::array<std::string_view, 3> members { "list", "grid", "compact_list" };
};

template <> struct EnumNames<SvgFileTypeThumbSize>
{
    static constexpr std::string_view type = "SvgFileTypeThumbSize";
    static constexpr std::array<std::string_view, 3> members { "tiny", "small", "big" };
};

template <> struct EnumNames<ThemeModeCustom>
{
    static constexpr std::string_view type = "ThemeModeCustom";
    static constexpr std::array<std::string_view, 4> members { "system", "light", "dark", "black" };
};

template <> struct EnumNames<VersionContextAction>
{
    static constexpr std::string_view type = "VersionContextAction";
    static constexpr std::array<std::string_view, 6> members { "open", "preview", "previewAsText", "download",
        "delete", "restore" };
};

template <> struct EnumNames<BackupProgressEnum>
{
    static constexpr std::string_view type = "BackupProgressEnum";
    static constexpr std::array<std::string_view, 2> members { "idle", "inProgress" };
};

template <> struct EnumNames<BackupSelection>
{
    static constexpr std::string_view type = "BackupSelection";
    static constexpr std::array<std::string_view, 3> members { "none", "select", "exclude" };
};

template <> struct EnumNames<VFSCacheMode>
{
    static constexpr std::string_view type = "VFSCacheMode";
    static constexpr std::array<std::string_view, 4> members { "off", "minimal", "writes", "full" };
};

template <> struct EnumNames<NotificationAction>
{
    static constexpr std::string_view type = "NotificationAction";
    static constexpr std::array<std::string_view, 3> members { "sync", "media_backup", "transfers" };
};

template <> struct EnumNames<MenuProfileExternalActions>
{
    static constexpr std::string_view type = "MenuProfileExternalActions";
    static constexpr std::array<std::string_view, 9> members { "open_doc_s3", "open_doc_rclone",
        "delete_profile_s3", "delete_profile_rclone", "import_configuration_s3",
        "import_configuration_rclone", "export_configuration_s3", "export_configuration_rclone",
        "manage_accounts" };
};

template <> struct EnumNames<HeaderMenu>
{
    static constexpr std::string_view type = "HeaderMenu";
    static constexpr std::array<std::string_view, 1> members { "nothing" };
};

template <> struct EnumNames<MenuProfileItem>
{
    static constexpr std::string_view type = "MenuProfileItem";
    static constexpr std::array<std::string_view, 3> members { "sessions", "buckets", "apikeys" };
};

template <> struct EnumNames<S3ExternalProfileItem>
{
    static constexpr std::string_view type = "S3ExternalProfileItem";
    static constexpr std::array<std::string_view, 2> members { "set_custom_name", "import_bucket" };
};

template <> struct EnumNames<RcloneProfileItem>
{
    static constexpr std::string_view type = "RcloneProfileItem";
    static constexpr std::array<std::string_view, 2> members { "rename_config", "ini_export" };
};

template <> struct EnumNames<SyncModeRclone>
{
    static constexpr std::string_view type = "SyncModeRclone";
    static constexpr std::array<std::string_view, 4> members { "copy", "sync", "move", "bisync" };
};

template <> struct EnumNames<EntryOperationKind>
{
    static constexpr std::string_view type = "EntryOperationType";
    static constexpr std::array<std::string_view, 5> members { "move", "copy", "sync", "rename", "upload" };
};

template <> struct EnumNames<FileTransferType>
{
    static constexpr std::string_view type = "FileTransferType";
    static constexpr std::array<std::string_view, 5> members { "download", "upload", "backup", "offline",
        "zip" };
};

template <> struct EnumNames<TransferQueueStatus>
{
    static constexpr std::string_view type = "TransferQueueStatus";
    static constexpr std::array<std::string_view, 7> members { "queued", "waiting", "inProgress", "completed",
        "error", "canceled", "stopped" };
};

template <typename E>
concept SharedEnum = requires
{
    EnumNames<E>::members;
};

template <SharedEnum E> constexpr std::size_t enumCount()
{
    return EnumNames<E>::members.size();
}

// Every member in declaration order.
template <SharedEnum E> constexpr std::array<E, enumCount<E>()> enumMembers()
{
    std::array<E, enumCount<E>()> result {};
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<E>(i);
    return result;
}

// The stored form: the bare member name, for example "compact_list".
template <SharedEnum E> QString enumToName(E value)
{
    const std::string_view name = EnumNames<E>::members.at(static_cast<std::size_t>(value));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Exact, case-sensitive look-up of a stored name; UnknownEnumNameError when none matches.
template <SharedEnum E> E enumFromName(const QString &name)
{
    const auto &members = EnumNames<E>::members;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (name == QLatin1String(members[i].data(), static_cast<qsizetype>(members[i].size())))
            return static_cast<E>(i);
    }
    throw UnknownEnumNameError(EnumNames<E>::type, name);
}

// The diagnostic form, for example "FileListMode.grid"; never stored.
template <SharedEnum E> QString enumPrintable(E value)
{
    const std::string_view type = EnumNames<E>::type;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + QLatin1Char('.')
        + enumToName(value);
}

// BackupSelection is stored in the object store as its position; a position outside 0..2 reads
// as none.
int backupSelectionPosition(BackupSelection selection);
BackupSelection backupSelectionFromPosition(qint64 position);

// A profile with an rclone remote name is rclone, else one with a hosted-account user id is
// managed, else external_s3.
AccountType accountTypeFrom(bool hasRcloneRemoteName, bool hasManagedUserId);

} // namespace halvane
