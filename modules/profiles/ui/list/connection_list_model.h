#pragma once

#include <QAbstractListModel>

namespace halvane {

class ConnectionsPageState;

// The rows of the connections page as a list model; display text is the row's title.
class ConnectionListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        SubtitleRole = Qt::UserRole + 1,
        KindRole, // ConnectionRowKind
        IsCurrentRole,
        AccountBadgeRole,
        EncryptionBadgeRole,
        MenuToolTipRole,
        RemoveToolTipRole,
    };

    explicit ConnectionListModel(ConnectionsPageState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    ConnectionsPageState &m_state;
};

} // namespace halvane
