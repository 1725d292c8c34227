#include "shell/filebrowser/entry_list_model.h"

#include "browser/browser_controller.h"
#include "core/settings/app_settings.h"
#include "shell/filebrowser/listing_rules.h"

#include <QMimeData>

namespace halvane {

EntryListModel::EntryListModel(BrowserController *browser, std::shared_ptr<ListingPageSource> page, QObject *parent)
    : QAbstractListModel(parent)
    , m_browser(browser)
    , m_page(std::move(page))
{
    refresh();
}

int EntryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

FileEntryPtr EntryListModel::entryAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row) : nullptr;
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const
{
    const auto entry = entryAt(index.row());
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return entry->displayName();
    case EntryRole:
        return QVariant::fromValue(entry);
    case SelectedRole:
        return !m_targetMode && m_browser && m_browser->entryIsSelected(*entry);
    case DetailsRole:
        return entryDetailsText(*entry,
            m_longDates || m_page->kind() == ListingKind::trash || m_page->kind() == ListingKind::recent);
    case IsFolderRole:
        return entry->isFolder();
    default:
        return {};
    }
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid() && isFilesPage(*m_page))
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return flags;
}

QStringList EntryListModel::mimeTypes() const
{
    return { QString::fromLatin1(entryKeyMimeType), QStringLiteral("text/uri-list") };
}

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

void EntryListModel::refresh()
{
    if (auto *settings = AppSettings::instance())
        m_longDates = settings->dateFormatIsLong();
    const FileEntryList next = m_page->visibleEntries;
    const auto oldCount = m_entries.size();
    const bool appended = next.size() > oldCount && std::equal(m_entries.begin(), m_entries.end(), next.begin());
    if (appended) {
        beginInsertRows({}, int(oldCount), int(next.size()) - 1);
        m_entries = next;
        endInsertRows();
        return;
    }
    if (next.size() == oldCount && std::equal(m_entries.begin(), m_entries.end(), next.begin())) {
        selectionChanged();
        return;
    }
    beginResetModel();
    m_entries = next;
    endResetModel();
}

void EntryListModel::selectionChanged()
{
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), { SelectedRole });
}

void EntryListModel::setTargetMode(bool on)
{
    if (m_targetMode == on)
        return;
    m_targetMode = on;
    selectionChanged();
}

} // namespace halvane
