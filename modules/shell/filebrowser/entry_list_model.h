#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"

#include "crypto/encryption_config.h"
#include "profiles/storage_profile.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

namespace halvane {

class BrowserController;
class EntryThumbnailLoader;
class OfflineFilesController;

// The visible entries of one page for the views; rows are painted by delegates, so a folder of
// any size costs one shared entry pointer per row here.
class EntryListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        EntryRole = Qt::UserRole + 1,
        SelectedRole,
        DetailsRole,
        IsFolderRole,
        // EntryPicture: the thumbnail, its placeholder state or the type icon.
        PictureRole,
        // The entry has an offline copy (the details keep a gap for it on every page).
        OfflineCopyRole,
        // The offline icon is drawn: an offline copy, and not on an offline page.
        OfflineBadgeRole,
        // The folder of the entry under the details (search, recent, versioned trash), else empty.
        DirectoryRole,
        // The search page's query, drawn highlighted in names; empty elsewhere.
        HighlightRole,
    };

    // The offline keys and the thumbnails come from the app's (FileBrowserContext, the app's
    // loader) unless set.
    EntryListModel(BrowserController *browser, std::shared_ptr<ListingPageSource> page, QObject *parent = nullptr);
    ~EntryListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The check box of selection mode, for assistive technology: its toggle selects the entry.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    FileEntryPtr entryAt(int row) const;
    const FileEntryList &entries() const { return m_entries; }
    // Takes the page's visible entries again: appended pages insert rows, anything else resets.
    void refresh();
    // Selection changed: repaint, no reset.
    void selectionChanged();
    // Shown without selection highlight while the clipboard is active.
    void setTargetMode(bool on);
    bool targetMode() const { return m_targetMode; }
    bool longDates() const { return m_longDates; }
    const std::shared_ptr<ListingPageSource> &page() const { return m_page; }
    // The controller's offline keys, followed as they change.
    void setOfflineFiles(OfflineFilesController *offline);
    // The keys shown as kept offline (what setOfflineFiles feeds; sample pages set their own).
    void setOfflineKeys(QSet<QString> keys);
    void setThumbnailLoader(EntryThumbnailLoader *loader);

    static constexpr const char *entryKeyMimeType = "application/x-halvane-entry-key";

private:
    BrowserController *m_browser;
    std::shared_ptr<ListingPageSource> m_page;
    FileEntryList m_entries;
    void pictureChanged(const QString &key);

    bool m_targetMode = false;
    bool m_longDates = false;
    bool m_showImages = true;
    bool m_showsDirectory = false;
    std::optional<StorageProfile> m_profile;
    // How the listed objects' content is encrypted: rows show plain sizes then.
    std::optional<EncryptionConfig> m_contentEncryption;
    QPointer<OfflineFilesController> m_offline;
    QSet<QString> m_offlineKeys;
    QPointer<EntryThumbnailLoader> m_thumbnails;
    QMetaObject::Connection m_thumbnailConnection;
    // The row that last asked for each picture key, to repaint it when the load ends.
    mutable QHash<QString, int> m_pictureRows;
};

} // namespace halvane
