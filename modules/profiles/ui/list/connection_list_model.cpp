#include "profiles/ui/list/connection_list_model.h"

#include "profiles/ui/list/connections_page_state.h"

namespace halvane {

ConnectionListModel::ConnectionListModel(ConnectionsPageState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    connect(&state, &ConnectionsPageState::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int ConnectionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_state.rows().size());
}

QVariant ConnectionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_state.rows().size())
        return {};
    const StorageProfile &row = m_state.rows().at(index.row());
    const ConnectionRowKind kind = connectionRowKind(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return connectionRowTitle(row);
    case Qt::ToolTipRole:
    case SubtitleRole:
        return connectionRowSubtitle(row);
    case KindRole:
        return int(kind);
    case IsCurrentRole:
        return m_state.isCurrent(row);
    case AccountBadgeRole:
        return row.managedUserId.has_value();
    case EncryptionBadgeRole:
        return hasEncryptionBadge(row);
    case MenuToolTipRole:
        return connectionMenuEntries(row).isEmpty() ? QString() : connectionMenuToolTip(kind);
    case RemoveToolTipRole:
        return kind == ConnectionRowKind::Hosted ? QStringLiteral("Log out")
                                                 : QStringLiteral("Remove credentials");
    default:
        return {};
    }
}

} // namespace halvane
