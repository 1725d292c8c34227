#include "transfers/ui/transfer_list_model.h"

#include "transfers/transfer_manager.h"

namespace halvane {

TransferListModel::TransferListModel(TransferManager &manager, QObject *parent)
    : QAbstractListModel(parent)
    , m_manager(manager)
{
    refresh();
}

int TransferListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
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
        return row.error ? QVariant(*row.error) : QVariant();
    case CanCancelRole:
        return row.canCancel;
    case CanRetryRole:
        return row.canRetry;
    default:
        return {};
    }
}

void TransferListModel::refresh()
{
    QList<TransferItem> items = listedTransfers(m_manager);
    QStringList ids;
    ids.reserve(items.size());
    for (const TransferItem &item : std::as_const(items))
        ids.append(transferItemId(item) + QLatin1Char('\n') + item.batchId);
    QList<TransferRowTexts> rows;
    rows.reserve(items.size());
    for (const TransferItem &item : std::as_const(items))
        rows.append(transferRowTexts(item));
    if (ids == m_ids) {
        m_items = std::move(items);
        m_rows = std::move(rows);
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_items = std::move(items);
    m_rows = std::move(rows);
    m_ids = std::move(ids);
    endResetModel();
}

} // namespace halvane
