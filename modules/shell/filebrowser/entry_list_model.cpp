/*
 * Presents the visible entries of one listing page to item views, with roles for selection,
 * details, pictures and offline copies. refresh() copies the page's entries and caches the
 * settings and the profile, and data() answers from that copy. Selection is not stored here: it is
 * asked of the BrowserController each time, so selectionChanged() has to be called when it
 * changes. Offline keys and thumbnails arrive through signals and repaint only the roles they
 * affect.
 */
#include "shell/filebrowser/entry_list_model.h"

#include "browser/browser_controller.h"
#include "core/settings/app_settings.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/entry_row_rules.h"
#include "shell/filebrowser/entry_thumbnail_loader.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/listing_rules.h"
#include "transfers/offline/offline_files_controller.h"

#include <QMimeData>

namespace halvane {

EntryListModel::EntryListModel(BrowserController *browser, std::shared_ptr<ListingPageSource> page, QObject *parent)
    : QAbstractListModel(parent)
    , m_browser(browser)
    , m_page(std::move(page))
{
    // Both sources are attached before the first refresh, which fills the rows.
    setOfflineFiles(FileBrowserContext::current().offlineFiles);
    setThumbnailLoader(&EntryThumbnailLoader::instance());
    refresh();
}

EntryListModel::~EntryListModel() = default;

// Accepts null, which detaches the old controller and empties the set of offline keys.
void EntryListModel::setOfflineFiles(OfflineFilesController *offline)
{
    if (m_offline)
        disconnect(m_offline, nullptr, this, nullptr);
    m_offline = offline;
    // Serves both as the handler for later changes and as the first read below, so the two cannot
    // drift apart.
    const auto read = [this] {
        QSet<QString> keys;
        if (m_offline)
            for (const auto &key : m_offline->offlineKeys())
                if (key)
                    keys.insert(*key);
        setOfflineKeys(std::move(keys));
    };
    if (m_offline)
        connect(m_offline, &OfflineFilesController::changed, this, read);
    read();
}

void EntryListModel::setOfflineKeys(QSet<QString> keys)
{
    // An unchanged set ends here, so a signal that alters no key causes no repaint.
    if (keys == m_offlineKeys)
        return;
    m_offlineKeys = std::move(keys);
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), { OfflineCopyRole, OfflineBadgeRole });
}

// The old connection is cut first, so a replaced loader can no longer reach this model; the
// remembered rows belonged to its pictures and go as well.
void EntryListModel::setThumbnailLoader(EntryThumbnailLoader *loader)
{
    disconnect(m_thumbnailConnection);
    m_thumbnails = loader;
    m_pictureRows.clear();
    if (loader)
        m_thumbnailConnection
            = connect(loader, &EntryThumbnailLoader::pictureChanged, this, &EntryListModel::pictureChanged);
}

// Finds the row through m_pictureRows, which data() fills whenever a view asks for a picture. A
// key that no row has asked for is ignored, so the signal costs nothing for other listings.
void EntryListModel::pictureChanged(const QString &key)
{
    const auto found = m_pictureRows.constFind(key);
    if (found == m_pictureRows.constEnd() || *found >= m_entries.size())
        return;
    const QModelIndex changed = index(*found);
    Q_EMIT dataChanged(changed, changed, { PictureRole });
}

int EntryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

// Gives null for a row out of range, including the -1 of an invalid index; data(), setData() and
// mimeData() rely on that as their check.
FileEntryPtr EntryListModel::entryAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row) : nullptr;
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const
{
    const auto entry = entryAt(index.row());
    if (!entry)
        return {};
    // Target mode hides the selection: no check boxes and no selected rows, whatever the browser
    // holds.
    const bool selecting = !m_targetMode && m_browser && m_browser->selectionMode();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry->displayName();
    case Qt::AccessibleDescriptionRole: {
        // What the painted row shows, and the keys for what it draws as controls.
        QString text = (entry->isFolder() ? QStringLiteral("Folder") : QStringLiteral("File"));
        const QString details = entryDetailsText(*entry, false);
        if (!details.isEmpty())
            text += QStringLiteral(", ") + details;
        if (m_browser && m_browser->entryIsSelected(*entry))
            text += QStringLiteral(", selected");
        return text + QStringLiteral(". Menu key: actions. Space: select.");
    }
    // An empty value means no check box at all, which differs from an unchecked one.
    case Qt::CheckStateRole:
        // The painted check box of selection mode.
        if (!selecting)
            return {};
        return m_browser->entryIsSelected(*entry) ? Qt::Checked : Qt::Unchecked;
    case EntryRole:
        return QVariant::fromValue(entry);
    case SelectedRole:
        return !m_targetMode && m_browser && m_browser->entryIsSelected(*entry);
    case DetailsRole:
        // Trash and recent listings get the long date form whatever the setting says.
        return entryDetailsText(*entry,
            m_longDates || m_page->kind() == ListingKind::trash || m_page->kind() == ListingKind::recent,
            m_contentEncryption);
    case IsFolderRole:
        return entry->isFolder();
    case PictureRole: {
        if (!m_thumbnails)
            return QVariant::fromValue(EntryPicture {});
        EntryPicture picture = m_thumbnails->picture(*entry, *m_page, m_profile, m_showImages);
        // Noted so that pictureChanged() can repaint just this row once the picture is ready.
        if (!picture.key.isEmpty())
            m_pictureRows.insert(picture.key, index.row());
        return QVariant::fromValue(picture);
    }
    case OfflineCopyRole:
        return m_offlineKeys.contains(entry->id);
    case OfflineBadgeRole:
        // The badge is left out on an offline page, while OfflineCopyRole still reports the copy
        // there.
        return !m_page->isOffline() && m_offlineKeys.contains(entry->id);
    case DirectoryRole:
        return m_showsDirectory ? entryDirectoryText(*entry) : QString();
    case HighlightRole:
        if (m_page->kind() == ListingKind::search)
            return m_page->queryParameters.value(QStringLiteral("query")).value_or(QString());
        return QString();
    default:
        return {};
    }
}

// Handles a click on the check box. The selection itself changes in the browser; this method emits
// no dataChanged, so the repaint depends on a later selectionChanged().
bool EntryListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const auto entry = entryAt(index.row());
    if (role != Qt::CheckStateRole || !entry || m_targetMode || !m_browser || !m_browser->selectionMode())
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    // The browser only offers a toggle, so it is called just when the wanted state differs;
    // setting Checked on a selected entry would otherwise deselect it.
    if (checked != m_browser->entryIsSelected(*entry))
        m_browser->toggleEntrySelection(*entry);
    return true;
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid() && !m_targetMode && m_browser && m_browser->selectionMode())
        flags |= Qt::ItemIsUserCheckable;
    if (index.isValid() && isFilesPage(*m_page))
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return flags;
}

// Covers what may be dropped as well as dragged: the URI list is accepted as a type, though
// mimeData() writes only the entry key.
QStringList EntryListModel::mimeTypes() const
{
    return { QString::fromLatin1(entryKeyMimeType), QStringLiteral("text/uri-list") };
}

// Carries the id of the first index alone, even when several are passed. The caller owns the
// returned object; null means there is nothing to drag.
QMimeData *EntryListModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    const auto entry = entryAt(indexes.first().row());
    if (!entry)
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(entryKeyMimeType), entry->id.toUtf8());
    return mime;
}

// Takes over the page's state and tells the views as little as it can: rows added at the end are
// an insert, an unchanged list is a repaint, and anything else is a reset, which costs the view
// its scroll position and selection.
void EntryListModel::refresh()
{
    if (auto *settings = AppSettings::instance()) {
        m_longDates = settings->dateFormatIsLong();
        m_showImages = settings->showImagesThumbnail();
    }
    // Read once per refresh, not per painted row.
    m_profile = ProfileState::instance().current();
    // Needs m_profile from the line above, so it must follow it.
    m_showsDirectory = showsEntryDirectory(*m_page, m_profile);
    // S3 objects of an encrypting profile; rclone reports plain sizes itself, and shared pages
    // list another account's objects.
    m_contentEncryption = m_profile && !isRcloneProfile(*m_profile) && !isSharePage(*m_page)
        ? encryptionConfigOf(*m_profile)
        : std::nullopt;
    const FileEntryList next = m_page->visibleEntries;
    const auto oldCount = m_entries.size();
    // The size test has to come first: std::equal reads as many elements from the new list as the
    // old one has. From [a, b] to [a, b, c, d] the old part matches, and rows 2 to 3 are inserted.
    const bool appended = next.size() > oldCount && std::equal(m_entries.begin(), m_entries.end(), next.begin());
    if (appended) {
        beginInsertRows({}, int(oldCount), int(next.size()) - 1);
        // Existing rows keep their numbers here, so m_pictureRows remains valid and is not
        // cleared.
        m_entries = next;
        endInsertRows();
        return;
    }
    if (next.size() == oldCount && std::equal(m_entries.begin(), m_entries.end(), next.begin())) {
        selectionChanged();
        return;
    }
    // Entries may have moved or gone, so the remembered picture rows no longer fit and are emptied
    // inside the reset.
    beginResetModel();
    m_entries = next;
    m_pictureRows.clear();
    // A listing loaded again tries its failed thumbnails again.
    if (m_thumbnails)
        m_thumbnails->forgetFailures();
    endResetModel();
}

// Repaints all rows in all roles, as no role list is given. An empty model is skipped because it
// has no valid first or last index.
void EntryListModel::selectionChanged()
{
    // Settings and the profile may have changed too (a refresh that kept the entries).
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1));
}

void EntryListModel::setTargetMode(bool on)
{
    if (m_targetMode == on)
        return;
    // The flag has to be set before the repaint, since data() and flags() read it.
    m_targetMode = on;
    selectionChanged();
}

} // namespace halvane
