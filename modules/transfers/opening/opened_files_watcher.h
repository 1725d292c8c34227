#pragma once

#include "core/util/clock.h"
#include "core/util/throttler.h"
#include "transfers/transfer_item.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

// What a watch knows of the entry a preview copy was opened from.
struct OpenedFileWatch
{
    QString key;
    QString displayName;
    // The folder part of the key as stored; "" at the root.
    QString targetPrefix;
    // The profile the entry belongs to: its edits go there and nowhere else.
    QString profileId;
    // Queues the upload of the edited copy; returns a message when it refuses (another profile
    // is current, say), which the watcher hands to onRefused.
    std::function<std::optional<QString>(const UploadSource &)> enqueueUpload;
    std::function<void(const QString &message)> onRefused;
};

// Watches the preview copies that were opened with the desktop's applications and queues an
// upload onto the opened key when one is saved: after it has been still for the debounce, when
// its time changed, and (below the content limit) when its bytes did; at most one upload per
// throttle interval and path. Editors that save by renaming a new file over the copy are
// followed. Lives on the UI thread.
class OpenedFilesWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDebounce { 500 };
    static constexpr std::chrono::milliseconds kThrottle { 350 };
    // Copies of this size or more are not compared by content.
    static constexpr qint64 kDigestLimit = 52428800;

    explicit OpenedFilesWatcher(Clock &clock = systemClock(), QObject *parent = nullptr);
    ~OpenedFilesWatcher() override;

    // Replaces any earlier watch of the path; forgetDigest also drops its last content digest.
    void watch(const QString &path, OpenedFileWatch watch, bool forgetDigest = false);
    void unwatch(const QString &path);
    bool isWatched(const QString &path) const;

    std::optional<QDateTime> lastModified(const QString &path) const;
    std::optional<QString> lastDigest(const QString &path) const;

    // A change seen at the path ("modify"), as the file system watcher reports it; handled once
    // the path has been still for the debounce. Exposed for tests on a manual clock.
    void noteChange(const QString &path);

Q_SIGNALS:
    // An upload of the copy was queued (after the throttle).
    void uploadQueued(const QString &path);
    // A settled change was looked at: handed to the throttle, or left alone (same time or bytes).
    void changeHandled(const QString &path, bool willUpload);

private:
    struct Watched;
    void handleModify(const QString &path);
    void continueAfterDigest(const QString &path, qint64 size, const std::optional<QString> &digest);
    void rewatch(const QString &path);
    void onDirectoryChanged(const QString &dir);

    Clock &m_clock;
    QFileSystemWatcher m_files;
    QHash<QString, std::shared_ptr<Watched>> m_watches;
    QHash<QString, QDateTime> m_lastModified;
    QHash<QString, QString> m_lastDigest;
    QHash<QString, std::shared_ptr<Throttler>> m_throttles;
};

// Base64 of the MD5 of the file's bytes, read as a stream; none when it cannot be read.
std::optional<QString> fileContentDigest(const QString &path);

// An upload source for a local file: the name given, else the path's base name.
UploadSource localFileItemInit(const QString &prefix, const QString &path, const QString &name, qint64 size);

} // namespace halvane
