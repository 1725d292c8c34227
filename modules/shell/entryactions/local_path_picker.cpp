/*
 * Lists local directories and keeps the state of a picker: the current path, its listing and the
 * selected paths. Opening a directory clears the selection, reads and sorts the entries on a
 * worker thread, and stores the result back on the picker's side, where a running number discards
 * replies that a newer request has overtaken. Observers hear of state changes through one changed
 * signal. The known storage roots bound upward navigation and the breadcrumbs, while the settings
 * decide what a tap may select.
 */
#include "shell/entryactions/local_path_picker.h"

#include "browser/entries/entry_types.h"
#include "core/util/when_finished.h"

#include <QDir>
#include <QLocale>
#include <QPromise>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace halvane {

// Missing keys read as false, and an empty startPath is left at its default so that start can fall
// back to the first root.
LocalPickerSettings LocalPickerSettings::fromMap(const QVariantMap &map)
{
    LocalPickerSettings settings;
    const QString start = map.value(QStringLiteral("startPath")).toString();
    if (!start.isEmpty())
        settings.startPath = start;
    settings.allowPickingDirectory = map.value(QStringLiteral("allowPickingDirectory")).toBool();
    settings.allowMultiple = map.value(QStringLiteral("allowMultiple")).toBool();
    settings.allowPickingFile = map.value(QStringLiteral("allowPickingFile")).toBool();
    return settings;
}

QString localFolderClass(const QString &path)
{
    // Only the last path component counts, in lower case: "/sdcard/DCIM" gives "photos". A path
    // with a trailing slash has an empty last component and gives "folder".
    const QString name = path.section(QLatin1Char('/'), -1).toLower();
    if (name == QLatin1String("dcim") || name == QLatin1String("camera"))
        return QStringLiteral("photos");
    if (name == QLatin1String("pictures"))
        return QStringLiteral("pictures");
    if (name == QLatin1String("movies") || name == QLatin1String("videos"))
        return QStringLiteral("videos");
    if (name == QLatin1String("music"))
        return QStringLiteral("music");
    if (name == QLatin1String("downloads") || name == QLatin1String("download"))
        return QStringLiteral("downloads");
    if (name == QLatin1String("documents"))
        return QStringLiteral("documents");
    return QStringLiteral("folder");
}

// Lower ranks come first: well-known names, then other directories, then the rest.
int localEntrySortRank(const QFileInfo &entry)
{
    if (localFolderClass(entry.filePath()) != QLatin1String("folder"))
        return 5;
    return entry.isDir() ? 10 : 20;
}

bool compareLocalEntries(const QFileInfo &a, const QFileInfo &b)
{
    const int rankA = localEntrySortRank(a);
    const int rankB = localEntrySortRank(b);
    if (rankA != rankB)
        return rankA < rankB;
    // Within a rank the most recently modified entry comes first.
    return a.lastModified() > b.lastModified();
}

QString formatLocalFileSize(qint64 bytes)
{
    static const char *units[] = { "B", "KB", "MB", "GB", "TB" };
    double value = double(bytes);
    int divisions = 0;
    // The limit of 4 divisions keeps the index inside the five units, so 2048 TB stays "2048.0
    // TB". 1536 bytes take one division and give "1.5 KB".
    while (value >= 1024 && divisions < 4) {
        value /= 1024;
        ++divisions;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[divisions]);
}

QString localPickerSubtitle(const QFileInfo &entry)
{
    if (!entry.isFile() || entry.isSymLink())
        return {};
    return QLocale(QLocale::English, QLocale::UnitedStates)
               .toString(entry.lastModified(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
        + QStringLiteral(" \u00B7 ") + formatLocalFileSize(entry.size());
}

// Runs on a worker, so problems come back in the error field, with entries left unset, rather than
// as exceptions.
LocalDirectoryListing listLocalDirectory(const QString &path)
{
    LocalDirectoryListing listing;
    try {
        const QDir dir(path);
        // Tested before readability, because a missing path is also unreadable and would be
        // reported as a permission problem.
        if (!dir.exists()) {
            listing.error = QStringLiteral("Directory does not exist");
            return listing;
        }
        if (!QFileInfo(path).isReadable()) {
            listing.error = QStringLiteral("Permission denied");
            return listing;
        }
        QList<QFileInfo> entries = dir.entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
        std::stable_sort(entries.begin(), entries.end(), compareLocalEntries);
        listing.entries = entries;
    } catch (const std::exception &error) {
        listing.error = QString::fromUtf8(error.what());
    }
    return listing;
}

QList<LocalStorageRoot> localStorageRoots()
{
    QList<LocalStorageRoot> roots { { QDir::homePath(), QStringLiteral("Home") } };
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString path = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || path == QLatin1String("/") || path == QDir::homePath())
            continue;
        // Kernel and runtime file systems are no place to pick files from.
        if (path.startsWith(QLatin1String("/proc")) || path.startsWith(QLatin1String("/sys"))
            || path.startsWith(QLatin1String("/dev")) || path.startsWith(QLatin1String("/run")))
            continue;
        const QString name = volume.displayName();
        // A volume without a name of its own is called after its mount folder: "/mnt/usb" becomes
        // "usb".
        roots.append({ path, name.isEmpty() || name == path ? QFileInfo(path).fileName() : name });
    }
    return roots;
}

LocalPathPicker::LocalPathPicker(LocalPickerSettings settings, QList<LocalStorageRoot> roots, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_roots(std::move(roots))
{ }

// With neither a start path nor a root nothing is opened, and the returned future is already
// finished.
QFuture<void> LocalPathPicker::start()
{
    if (m_settings.startPath)
        return openDirectory(*m_settings.startPath);
    if (!m_roots.isEmpty())
        return openDirectory(m_roots.first().path);
    return QtFuture::makeReadyFuture();
}

QFuture<void> LocalPathPicker::openDirectory(const QString &path)
{
    m_currentPath = QDir::cleanPath(path);
    m_selected.clear();
    m_selectionMode = false;
    m_listing = true;
    // Each request takes a new number that its callbacks compare with the latest. If directory 1
    // answers after directory 2 was opened, its result is dropped, yet its promise still finishes.
    const int id = ++m_listingId;
    Q_EMIT changed();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenFinished(
        QtConcurrent::run([target = *m_currentPath] { return listLocalDirectory(target); }), this,
        [this, id, promise](const LocalDirectoryListing &listing) {
            // Only the newest listing is shown.
            if (id == m_listingId) {
                m_result = listing;
                m_listing = false;
                Q_EMIT changed();
            }
            promise->finish();
        },
        [this, id, promise](const QString &error) {
            if (id == m_listingId) {
                m_result = { std::nullopt, error };
                m_listing = false;
                Q_EMIT changed();
            }
            promise->finish();
        });
    return promise->future();
}

// Only proposes an action; toggle applies the settings again and may still refuse.
LocalPathPicker::TapAction LocalPathPicker::tapAction(bool isDirectory) const
{
    if (isDirectory)
        return m_selectionMode ? TapAction::toggle : TapAction::open;
    // A single file can be picked too, not only several.
    return m_settings.allowMultiple || m_settings.allowPickingFile ? TapAction::toggle : TapAction::none;
}

// Returns false, with no signal and no change, when the settings forbid the pick. Directory
// picking without multiple selection refuses everything here, files included.
bool LocalPathPicker::toggle(const QString &path, bool isDirectory)
{
    if (m_settings.allowPickingDirectory && !m_settings.allowMultiple)
        return false;
    if (m_settings.allowPickingDirectory && !isDirectory && !m_settings.allowPickingFile)
        return false;
    // A directory is picked only where directories may be (a tap in selection mode toggles one).
    if (isDirectory && !m_settings.allowPickingDirectory)
        return false;
    if (m_selected.contains(path)) {
        m_selected.removeAll(path);
        // Removing the last selected path also leaves selection mode, so tapping a directory opens
        // it again.
        m_selectionMode = !m_selected.isEmpty();
    } else {
        // In single mode a new pick replaces the earlier one instead of joining it.
        if (!m_settings.allowMultiple)
            m_selected.clear();
        m_selected.append(path);
        m_selectionMode = true;
    }
    Q_EMIT changed();
    return true;
}

void LocalPathPicker::deselectAll()
{
    m_selected.clear();
    m_selectionMode = false;
    Q_EMIT changed();
}

namespace {

bool pathIsUnder(const QString &path, const QString &root)
{
    if (path == root)
        return true;
    // The slash keeps "/mnt/usb2" from counting as inside "/mnt/usb". A root of "/" already ends
    // in one and must not become "//".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace

// The first matching root in list order wins, even if a later one is a closer match.
std::optional<LocalStorageRoot> LocalPathPicker::currentRoot() const
{
    if (!m_currentPath)
        return std::nullopt;
    for (const LocalStorageRoot &root : m_roots) {
        if (pathIsUnder(*m_currentPath, root.path))
            return root;
    }
    return std::nullopt;
}

// The root itself gets no crumb. Under "/mnt/usb", the path "/mnt/usb/docs/2024" gives "docs" with
// "/mnt/usb/docs" and "2024" with the full path.
QList<std::pair<QString, QString>> LocalPathPicker::breadcrumbs() const
{
    QList<std::pair<QString, QString>> crumbs;
    const auto root = currentRoot();
    if (!root)
        return crumbs;
    QString path = root->path;
    const QStringList parts
        = m_currentPath->mid(root->path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        path = path.endsWith(QLatin1Char('/')) ? path + part : path + QLatin1Char('/') + part;
        crumbs.append({ part, path });
    }
    return crumbs;
}

// Refuses at a root and outside all roots, so going back never climbs above one. The root is
// cleaned for the comparison because the current path was cleaned when opened. True means the
// parent's listing has started, not that it is done.
bool LocalPathPicker::goBack()
{
    const auto root = currentRoot();
    if (!root || *m_currentPath == QDir::cleanPath(root->path))
        return false;
    openDirectory(QFileInfo(*m_currentPath).path());
    return true;
}

} // namespace halvane
