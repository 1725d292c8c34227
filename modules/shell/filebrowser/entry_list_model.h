#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"

#include <QAbstractListModel>

#include <memory>

namespace halvane {

class BrowserController;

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
    };

    EntryListModel(BrowserController *browser, std::shared_ptr<ListingPageSource> page, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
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

    static constexpr const char *entryKeyMimeType = "application/x-halvane-entry-key";

private:
    BrowserController *m_browser;
    std::shared_ptr<ListingPageSource> m_page;
    FileEntryList m_entries;
    bool m_targetMode = false;
    bool m_longDates = false;
};

} // namespace halvane
