/*
 * Keeps one inotify watch for each folder of a tree and turns the kernel's events into added,
 * modified and removed events for the handler. The constructor opens the descriptor and walks the
 * tree; after that a socket notifier calls the reader whenever events are waiting. The map from
 * watch descriptor to folder path links the two halves: the walk fills it, and the reader uses it
 * to rebuild full paths.
 */
#include "sync/inotify_folder_watch.h"

#include "core/logging/logger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace halvane {

namespace {

// The last two flags make adding a watch fail for anything that is not a folder and for symbolic
// links, which matches the walk's NoSymLinks filter.
constexpr uint32_t kMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_ATTRIB | IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

} // namespace

InotifyFolderWatch::InotifyFolderWatch(
    const QString &folder, std::function<void(const FolderWatchEvent &)> handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    // Non-blocking mode is essential: the reader loops until read has nothing left, and would
    // otherwise hang the thread there.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("File watcher could not start: ")
                + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InotifyFolderWatch::readEvents);
    // Files already present at the start are not reported; only folders that appear later have
    // their contents reported.
    addTree(folder, false);
}

InotifyFolderWatch::~InotifyFolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderWatchFactory InotifyFolderWatch::factory()
{
    return [](const QString &folder, std::function<void(const FolderWatchEvent &)> handler) {
        auto watch = std::make_unique<InotifyFolderWatch>(folder, std::move(handler));
        QObject::connect(watch.get(), &InotifyFolderWatch::limitReached, [folder](int unwatched) {
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .warning(QStringLiteral("File watcher limit reached for ") + folder + QStringLiteral(": ")
                    + QString::number(unwatched)
                    + QStringLiteral(" folders are not watched (raise fs.inotify.max_user_watches)"));
        });
        return std::unique_ptr<FolderWatch>(std::move(watch));
    };
}

bool InotifyFolderWatch::addOne(const QString &folder)
{
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kMask);
    if (wd < 0) {
        // ENOSPC is the kernel's answer when the watch limit is reached. Other failures, such as a
        // folder that has just gone, are not counted as unwatched.
        if (errno == ENOSPC)
            ++m_unwatched;
        return false;
    }
    m_paths.insert(wd, folder);
    return true;
}

void InotifyFolderWatch::addTree(const QString &folder, bool reportFiles)
{
    const int unwatchedBefore = m_unwatched;
    // The folder is watched before it is listed, so a file created during the listing is not
    // missed. It may be reported twice, once by the walk and once by its event, so handlers must
    // accept a repeated added.
    addOne(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir())
            addOne(path);
        // What landed in a new folder before its watch existed is reported as added.
        if (reportFiles && m_handler)
            m_handler(FolderWatchEvent { FolderWatchEvent::Kind::added, path });
    }
    // The flag limits the signal to one emission per object, sent after the walk so that the count
    // includes all its failures.
    if (m_unwatched > unwatchedBefore && !m_limitReported) {
        m_limitReported = true;
        Q_EMIT limitReached(m_unwatched);
    }
}

void InotifyFolderWatch::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    // One wake-up may cover more events than the buffer holds, so reading goes on until nothing is
    // left.
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            // Records vary in size: the fixed header is followed by len bytes of padded name. The
            // offset moves on before any continue below can skip the record.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // The kernel has dropped this watch, for example because the folder was deleted, so
            // its descriptor no longer stands for a path.
            if (event->mask & IN_IGNORED) {
                m_paths.remove(event->wd);
                continue;
            }
            const QString parent = m_paths.value(event->wd);
            // An event without a name concerns the watched folder itself, and an unknown
            // descriptor has no path to build on.
            if (parent.isEmpty() || event->len == 0)
                continue;
            const QString path = parent + QLatin1Char('/') + QFile::decodeName(event->name);
            FolderWatchEvent out { FolderWatchEvent::Kind::modified, path };
            if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                out.kind = FolderWatchEvent::Kind::removed;
            else if (event->mask & (IN_CREATE | IN_MOVED_TO))
                out.kind = FolderWatchEvent::Kind::added;
            else if (!(event->mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)))
                continue;
            // The handler must not destroy this watch during the call, since the loop goes on
            // using its members. A rename inside the tree arrives as removed for the old path and
            // added for the new one.
            if (m_handler)
                m_handler(out);
            // The new folder has been reported by now, so the handler hears of it before its
            // contents.
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                addTree(path, true);
        }
    }
}

} // namespace halvane
