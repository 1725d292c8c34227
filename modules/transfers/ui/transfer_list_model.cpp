/*
 * Keeps a snapshot of the listed transfers as ready-made row texts and serves them to the view
 * through roles. refresh() takes a new snapshot from the manager and compares it with the last
 * one, so unchanged rows are not formatted again. Three parallel lists hold the state: m_listed
 * says which transfer a row stands for, m_inputs what its texts were made from, and m_rows the
 * texts. They must keep the same length and order. itemAt goes back to the manager for the current
 * item, since the snapshot holds no full copies.
 */
#include "transfers/ui/transfer_list_model.h"

#include "transfers/transfer_manager.h"

namespace halvane {

TransferListModel::TransferListModel(TransferManager &manager, QObject *parent)
    : QAbstractListModel(parent)
    , m_manager(manager)
{
    // Fills the rows at once, so the model has its content before a view is attached.
    refresh();
}

int TransferListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TransferListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TransferRowTexts &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.name;
    case Qt::ToolTipRole:
        return row.error ? row.name + QLatin1Char('\n') + *row.error : row.name;
    case DirectionRole:
        return row.direction;
    case StatusRole:
        return row.status;
    case ToneRole:
        return int(row.tone);
    case FractionRole:
        return row.fraction;
    case ErrorRole:
        // An invalid QVariant stands for "no error"; the delegate tests for it to decide on the
        // extra line and the row height.
        return row.error ? QVariant(*row.error) : QVariant();
    case CanCancelRole:
        return row.canCancel;
    case CanRetryRole:
        return row.canRetry;
    default:
        return {};
    }
}

namespace {

// Collects the item fields that the row texts depend on. If transferRowTexts starts to read
// another field, it has to be added here too, or a change in it would leave the old text on
// screen.
TransferListModel::RowInputs rowInputsOf(const TransferItem &item)
{
    return { item.status, item.direction, item.transferType, item.displayName, item.doneBytes,
        item.totalBytes, item.error };
}

} // namespace

void TransferListModel::refresh()
{
    // As listedTransfers orders them, without copying an item.
    struct Found
    {
        // Points into the manager's own data, so it holds only while the manager stays unchanged.
        // The signals below are emitted after the last use of these pointers.
        const TransferItem *item;
        Listed listed;
    };
    QList<Found> found;
    found.reserve(m_listed.size() + kListedQueuedTransfers + 1);
    m_manager.forEachActiveTransfer([&](const QString &id, const TransferItem &item) {
        found.append({ &item, { id, item.batchId, false } });
    });
    const QList<TransferItem> &queue = m_manager.queue();
    for (qsizetype i = 0; i < std::min<qsizetype>(queue.size(), kListedQueuedTransfers); ++i)
        found.append({ &queue.at(i), { transferItemId(queue.at(i)), queue.at(i).batchId, true } });
    std::stable_sort(found.begin(), found.end(),
        [](const Found &a, const Found &b) { return listedTransferBefore(*a.item, *b.item); });

    QList<Listed> listed;
    QList<RowInputs> inputs;
    listed.reserve(found.size());
    inputs.reserve(found.size());
    for (const Found &entry : std::as_const(found)) {
        listed.append(entry.listed);
        inputs.append(rowInputsOf(*entry.item));
    }

    if (listed == m_listed) {
        // Same rows: only those whose texts changed are formatted again and repainted.
        qsizetype first = -1;
        // A single signal covers the whole span. If rows 1 and 4 changed, it reports 1 to 4; rows
        // 2 and 3 lie inside it but keep their stored texts.
        qsizetype last = -1;
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            if (inputs.at(i) == m_inputs.at(i))
                continue;
            m_rows[i] = transferRowTexts(*found.at(i).item);
            first = first < 0 ? i : first;
            last = i;
        }
        m_inputs = std::move(inputs);
        if (first >= 0)
            Q_EMIT dataChanged(index(int(first)), index(int(last)));
        return;
    }
    // Rows kept from before (by transfer and batch) keep their texts unless they changed.
    QHash<QString, qsizetype> before;
    before.reserve(m_listed.size());
    // Maps an id to its old row. Should an id occur twice, the later row wins, and the batch and
    // input checks below decide whether its texts can be reused.
    for (qsizetype i = 0; i < m_listed.size(); ++i)
        before.insert(m_listed.at(i).id, i);
    QList<TransferRowTexts> rows;
    rows.reserve(found.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        const auto it = before.constFind(listed.at(i).id);
        if (it != before.constEnd() && m_listed.at(*it).batchId == listed.at(i).batchId
            && m_inputs.at(*it) == inputs.at(i))
            rows.append(m_rows.at(*it));
        else
            rows.append(transferRowTexts(*found.at(i).item));
    }
    // The new lists are complete before the reset begins, so the three are exchanged together and
    // a view does not see them out of step.
    beginResetModel();
    m_listed = std::move(listed);
    m_inputs = std::move(inputs);
    m_rows = std::move(rows);
    endResetModel();
}

// Looks the transfer up as it is now. A row listed as queued is searched in the queue by batch and
// id; if it has left the queue since the last refresh, the result is none until refresh() runs
// again.
std::optional<TransferItem> TransferListModel::itemAt(int row) const
{
    if (row < 0 || row >= m_listed.size())
        return std::nullopt;
    const Listed &listed = m_listed.at(row);
    if (!listed.queued)
        return m_manager.activeTransfer(listed.id);
    for (const TransferItem &item : m_manager.queue())
        if (item.batchId == listed.batchId && transferItemId(item) == listed.id)
            return item;
    return std::nullopt;
}

// Rows whose transfer can no longer be found are left out, so the result can be shorter than
// rowCount() and its positions need not match row numbers.
QList<TransferItem> TransferListModel::items() const
{
    QList<TransferItem> items;
    items.reserve(m_listed.size());
    for (int row = 0; row < m_listed.size(); ++row)
        if (std::optional<TransferItem> item = itemAt(row))
            items.append(std::move(*item));
    return items;
}

} // namespace halvane
