#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace halvane {

// The four settings of one opening of the local picker, from the route's extra map.
struct LocalPickerSettings
{
    std::optional<QString> startPath;
    bool allowPickingDirectory = false;
    bool allowMultiple = false;
    bool allowPickingFile = false;

    static LocalPickerSettings fromMap(const QVariantMap &map);
};

// "photos", "pictures", "videos", "music", "downloads", "documents" or "folder", by the last name.
QString localFolderClass(const QString &path);
// 5 for the special folder classes, 10 for directories, 20 for the rest.
int localEntrySortRank(const QFileInfo &entry);
// Rank first, then the newest first.
bool compareLocalEntries(const QFileInfo &a, const QFileInfo &b);
// Steps of 1024, one decimal: 1536 gives "1.5 KB"; the unit stops at "TB".
QString formatLocalFileSize(qint64 bytes);
// "EEE, dd MMM yyyy HH:mm:ss · 1.5 KB" for plain files; nothing for directories and links.
QString localPickerSubtitle(const QFileInfo &entry);

// One directory's entities, sorted, or why it could not be listed.
struct LocalDirectoryListing
{
    std::optional<QList<QFileInfo>> entries;
    std::optional<QString> error;
};

// Blocking; run it on a worker.
LocalDirectoryListing listLocalDirectory(const QString &path);

// A place the picker can start from: the home folder or a mounted volume.
struct LocalStorageRoot
{
    QString path;
    QString label;
};
// The user's home first, then the mounted volumes that are readable and not the file-system root.
QList<LocalStorageRoot> localStorageRoots();

// The picker's state: the current directory, its listing and the selection. UI thread.
class LocalPathPicker : public QObject
{
    Q_OBJECT

public:
    explicit LocalPathPicker(LocalPickerSettings settings,
        QList<LocalStorageRoot> roots = localStorageRoots(), QObject *parent = nullptr);

    const LocalPickerSettings &settings() const { return m_settings; }
    const QList<LocalStorageRoot> &roots() const { return m_roots; }
    std::optional<QString> currentPath() const { return m_currentPath; }
    bool isListing() const { return m_listing; }
    const LocalDirectoryListing &listing() const { return m_result; }
    const QStringList &selectedPaths() const { return m_selected; }
    bool selectionMode() const { return m_selectionMode; }
    bool isSelected(const QString &path) const { return m_selected.contains(path); }

    // The start path, or the first root's; lists it.
    QFuture<void> start();
    // Opens a directory: new listing, selection emptied.
    QFuture<void> openDirectory(const QString &path);
    // The toggle rule; false when nothing changed.
    bool toggle(const QString &path, bool isDirectory);
    void deselectAll();
    // Whether a row has its tap, and what it does.
    enum class TapAction { none, open, toggle };
    TapAction tapAction(bool isDirectory) const;
    bool directoryHasSecondAction() const { return m_settings.allowPickingDirectory; }
    // "Use this directory" is offered for a single directory pick.
    bool offersUseThisDirectory() const
    {
        return m_settings.allowPickingDirectory && !m_settings.allowMultiple;
    }

    // The root the current path lies in (longest match), if any.
    std::optional<LocalStorageRoot> currentRoot() const;
    // The crumbs below that root: (label, path) pairs, split at the platform's separator.
    QList<std::pair<QString, QString>> breadcrumbs() const;
    // Back: the parent directory while below a root (true), else the page closes (false).
    bool goBack();

Q_SIGNALS:
    void changed();

private:
    LocalPickerSettings m_settings;
    QList<LocalStorageRoot> m_roots;
    std::optional<QString> m_currentPath;
    bool m_listing = false;
    int m_listingId = 0;
    LocalDirectoryListing m_result;
    QStringList m_selected;
    bool m_selectionMode = false;
};

} // namespace halvane
