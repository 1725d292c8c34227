#pragma once

#include "sync/folder_watch.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

namespace halvane {

// A recursive watch through Linux inotify: every folder of the tree gets its own watch, folders
// made later are watched as they appear (and the files already inside them reported). When the
// system's watch limit (fs.inotify.max_user_watches) is reached, the folders left unwatched are
// reported once through `limitReached`. Lives on the thread that made it.
class InotifyFolderWatch : public QObject, public FolderWatch
{
    Q_OBJECT

public:
    InotifyFolderWatch(const QString &folder, std::function<void(const FolderWatchEvent &)> handler,
        QObject *parent = nullptr);
    ~InotifyFolderWatch() override;

    bool isActive() const { return m_fd >= 0; }
    int watchedFolders() const { return int(m_paths.size()); }
    // Folders that could not be watched because of the limit; 0 when every folder is watched.
    int unwatchedFolders() const { return m_unwatched; }

    // The watch factory of the desktop build; the limit is logged on "instance".
    static FolderWatchFactory factory();

Q_SIGNALS:
    void limitReached(int unwatchedFolders);

private:
    void addTree(const QString &folder, bool reportFiles);
    bool addOne(const QString &folder);
    void readEvents();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, QString> m_paths;
    std::function<void(const FolderWatchEvent &)> m_handler;
    int m_unwatched = 0;
    bool m_limitReported = false;
};

} // namespace halvane
