/*
 * Turns file system notifications on opened copies into uploads. A change to a watched file
 * restarts that path's debounce timer; when it fires, the modification time is compared, then the
 * content digest is computed on a worker thread, and a real change goes through the path's
 * throttle to the watch's enqueueUpload. The maps are keyed by path and touched on the object's
 * own thread; the worker gets just the path. The steps up to the throttle look the watch up again,
 * since it may have been removed or replaced meanwhile.
 */
#include "transfers/opening/opened_files_watcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

namespace halvane {

struct OpenedFilesWatcher::Watched
{
    OpenedFileWatch watch;
    std::unique_ptr<ClockTimer> debounce;
    // Bumped by every new watch of the path, so a digest of an old watch is dropped.
    quint64 generation = 0;
};

std::optional<QString> fileContentDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(md5.result().toBase64());
}

UploadSource localFileItemInit(const QString &prefix, const QString &path, const QString &name, qint64 size)
{
    UploadSource source;
    source.localPath = path;
    source.name = name.isEmpty() ? QFileInfo(path).fileName() : name;
    source.size = size;
    source.targetPrefix = prefix;
    return source;
}

OpenedFilesWatcher::OpenedFilesWatcher(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    connect(&m_files, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        if (!m_watches.contains(path))
            return;
        if (!QFileInfo::exists(path))
            return; // removed, or about to be replaced by a rename: the folder's change follows
        noteChange(path);
    });
    connect(&m_files, &QFileSystemWatcher::directoryChanged, this, &OpenedFilesWatcher::onDirectoryChanged);
}

OpenedFilesWatcher::~OpenedFilesWatcher() = default;

// Takes up a path afresh: the old modification time is dropped, so the first settled change passes
// the time check. The digest stays unless forgetDigest is set, so a save with the same bytes as
// the last one recorded for this path is still left alone, even after the copy was opened again.
// The throttle of the path is kept too.
void OpenedFilesWatcher::watch(const QString &path, OpenedFileWatch watch, bool forgetDigest)
{
    static quint64 generations = 0;
    unwatch(path);
    m_lastModified.remove(path);
    if (forgetDigest)
        m_lastDigest.remove(path);
    auto watched = std::make_shared<Watched>();
    watched->watch = std::move(watch);
    // The counter is shared by all watchers and never reset, so a path watched again cannot get a
    // number that a running digest still holds.
    watched->generation = ++generations;
    m_watches.insert(path, watched);
    // Made with the watch, so the first save after opening is not held back by the throttle.
    if (!m_throttles.contains(path))
        m_throttles.insert(path, std::make_shared<Throttler>(kThrottle, m_clock));
    m_files.addPath(path);
    // The folder too: an editor that saves by renaming a new file over the copy ends the file's
    // own watch, and the folder's change tells us to take it up again.
    m_files.addPath(QFileInfo(path).absolutePath());
}

void OpenedFilesWatcher::unwatch(const QString &path)
{
    if (!m_watches.remove(path))
        return;
    m_files.removePath(path);
    const QString dir = QFileInfo(path).absolutePath();
    // Copies can share a folder, and the folder has one entry in m_files, so it is dropped only
    // with its last watched file.
    const bool folderStillNeeded = std::any_of(m_watches.keyBegin(), m_watches.keyEnd(),
        [&](const QString &other) { return QFileInfo(other).absolutePath() == dir; });
    if (!folderStillNeeded)
        m_files.removePath(dir);
}

bool OpenedFilesWatcher::isWatched(const QString &path) const
{
    return m_watches.contains(path);
}

std::optional<QDateTime> OpenedFilesWatcher::lastModified(const QString &path) const
{
    const auto it = m_lastModified.constFind(path);
    return it == m_lastModified.constEnd() ? std::nullopt : std::optional<QDateTime>(*it);
}

std::optional<QString> OpenedFilesWatcher::lastDigest(const QString &path) const
{
    const auto it = m_lastDigest.constFind(path);
    return it == m_lastDigest.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

void OpenedFilesWatcher::onDirectoryChanged(const QString &dir)
{
    for (auto it = m_watches.constBegin(); it != m_watches.constEnd(); ++it) {
        const QString &path = it.key();
        if (QFileInfo(path).absolutePath() != dir || !QFileInfo::exists(path))
            continue;
        // A file still listed was not replaced, and its own signal reports its writes; noting it
        // here too would restart its debounce for unrelated changes in the folder.
        if (!m_files.files().contains(path)) {
            // Replaced by a rename: watch the new file, and its arrival is a change.
            m_files.addPath(path);
            noteChange(path);
        }
    }
}

void OpenedFilesWatcher::noteChange(const QString &path)
{
    const auto it = m_watches.constFind(path);
    if (it == m_watches.constEnd())
        return;
    // Assigning a new timer replaces the pending one, so changes at 0, 200 and 400 ms lead to one
    // handleModify at 900 ms.
    std::shared_ptr<Watched> watched = *it;
    // Writers save in several steps; act once the file has been still for the debounce.
    watched->debounce = m_clock.startTimer(kDebounce, [this, path] { handleModify(path); });
}

void OpenedFilesWatcher::handleModify(const QString &path)
{
    const auto it = m_watches.constFind(path);
    if (it == m_watches.constEnd())
        return;
    const QFileInfo info(path);
    if (!info.exists())
        return;
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    const qint64 size = info.size();
    // After a new watch the map has no entry and value() gives an invalid time, which differs from
    // the time of a real file.
    if (m_lastModified.value(path) == modified) {
        Q_EMIT changeHandled(path, false);
        return;
    }
    // Stored before the digest is ready, so a repeated notification with the same time does not
    // start a second digest.
    m_lastModified.insert(path, modified);
    if (size >= kDigestLimit) {
        continueAfterDigest(path, size, std::nullopt);
        return;
    }
    // Hashing reads the whole copy: off the UI thread.
    const quint64 generation = (*it)->generation;
    auto *digestWatcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(digestWatcher, &QFutureWatcher<std::optional<QString>>::finished, this,
        [this, digestWatcher, path, size, generation] {
            digestWatcher->deleteLater();
            const auto current = m_watches.constFind(path);
            // The path may have been watched anew while the file was being hashed; the digest must
            // then not be recorded for the new watch.
            if (current == m_watches.constEnd() || (*current)->generation != generation)
                return;
            const std::optional<QString> digest = digestWatcher->result();
            // Without a digest, as for a file that could not be read, the change counts as real
            // and the last digest stays.
            if (digest) {
                if (m_lastDigest.value(path) == *digest) {
                    Q_EMIT changeHandled(path, false); // the same bytes saved again
                    return;
                }
                m_lastDigest.insert(path, *digest);
            }
            continueAfterDigest(path, size, digest);
        });
    digestWatcher->setFuture(QtConcurrent::run([path] { return fileContentDigest(path); }));
}

void OpenedFilesWatcher::continueAfterDigest(const QString &path, qint64 size, const std::optional<QString> &)
{
    const auto it = m_watches.constFind(path);
    if (it == m_watches.constEnd())
        return;
    // Copied, as the throttle can run the callback later, when the watch may be gone or replaced;
    // the upload keeps the target it was saved under.
    const OpenedFileWatch watch = (*it)->watch;
    const UploadSource source = localFileItemInit(watch.targetPrefix, path, watch.displayName, size);
    std::shared_ptr<Throttler> &throttle = m_throttles[path];
    if (!throttle)
        throttle = std::make_shared<Throttler>(kThrottle, m_clock);
    QPointer<OpenedFilesWatcher> self(this);
    Q_EMIT changeHandled(path, true);
    throttle->run([self, path, watch, source] {
        if (!self)
            return;
        if (!watch.enqueueUpload)
            return;
        if (const std::optional<QString> refusal = watch.enqueueUpload(source)) {
            if (watch.onRefused)
                watch.onRefused(*refusal);
            return;
        }
        Q_EMIT self->uploadQueued(path);
    });
}

} // namespace halvane
