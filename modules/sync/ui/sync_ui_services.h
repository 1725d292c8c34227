#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvane {

class AppSettings;
class SyncManager;
class SyncTasksModel;
class SyncSettingsTable;

// A folder chosen in the remote picker: its rclone path and the kind of its profile.
struct PickedRemoteFolder
{
    QString path;
    QString accountType; // "rclone", "managed" or "external_s3"
};

// What the sync screens are given by the application.
struct SyncUiServices
{
    SyncManager *manager = nullptr;
    SyncTasksModel *model = nullptr;
    // "startSyncAfterAppStarts" (the next-try lines); none reads as off.
    AppSettings *settings = nullptr;
    // The logs route of a task ("/logs/sync-…"); no Logs button without it.
    std::function<void(const QString &location)> openRoute;
    // The remote folder picker (title) and the system's folder picker.
    std::function<QFuture<std::optional<PickedRemoteFolder>>(const QString &title, QWidget *parent)>
        pickRemoteFolder;
    std::function<QFuture<std::optional<QString>>(QWidget *parent)> pickLocalFolder;
    // "core/stats" without a group.
    std::function<QFuture<QJsonObject>()> rawStats;
    // rclone's cache folder: bisync lock files are deleted only inside it.
    QString rcloneCacheDir;

    // The pickers, raw statistics and cache folder of the desktop build (rclone daemon, the
    // shell's remote picker, a folder dialog).
    static SyncUiServices withDesktopDefaults(SyncManager *manager, SyncTasksModel *model,
        AppSettings *settings, std::function<void(const QString &)> openRoute);
};

inline constexpr char kBisyncDocsUrl[] = "https://rclone.org/bisync/";
inline constexpr char kBisyncMaxDeleteDocsUrl[] = "https://rclone.org/bisync/#max-delete";
inline constexpr char kFilteringDocsUrl[] = "https://rclone.org/filtering/";
inline constexpr char kCoreStatsDocsUrl[] = "https://rclone.org/rc/#core-stats";

} // namespace halvane
