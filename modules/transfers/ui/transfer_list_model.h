#pragma once

#include "transfers/transfer_item.h"
#include "transfers/transfers_panel_rows.h"

#include <QAbstractListModel>
#include <QList>

namespace halvane {

class TransferManager;

// The panel's rows over the manager's listed transfers; rebuilt on refresh(). The display text
// of a row is its name line.
class TransferListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        DirectionRole = Qt::UserRole + 1,
        StatusRole,
        ToneRole,
        FractionRole,
        ErrorRole,
        CanCancelRole,
        CanRetryRole,
    };

    explicit TransferListModel(TransferManager &manager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Lists the manager's items again: unchanged rows only repaint.
    void refresh();
    const QList<TransferItem> &items() const { return m_items; }
    const TransferRowTexts &rowTexts(int row) const { return m_rows.at(row); }

private:
    TransferManager &m_manager;
    QList<TransferItem> m_items;
    QList<TransferRowTexts> m_rows;
    QStringList m_ids;
};

} // namespace halvane
