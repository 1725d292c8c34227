#pragma once

#include "transfers/transfer_item.h"
#include "transfers/transfers_panel_rows.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace halvane {

class TransferManager;

// The panel's rows over the manager's listed transfers; rebuilt on refresh(). The display text
// of a row is its name line. A refresh reads the items in place and formats only the rows whose
// texts changed, as it runs on every change of a transfer, over thousands of rows.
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
    // The listed items as the manager holds them now, row by row (one gone since the last
    // refresh is left out).
    QList<TransferItem> items() const;
    // The item of a row as the manager holds it now; none when it is gone.
    std::optional<TransferItem> itemAt(int row) const;
    const TransferRowTexts &rowTexts(int row) const { return m_rows.at(row); }

    // What a row's texts are made of.
    struct RowInputs
    {
        TransferQueueStatus status = TransferQueueStatus::queued;
        TransferDirection direction = TransferDirection::upload;
        FileTransferType type = FileTransferType::upload;
        QString displayName;
        std::optional<qint64> doneBytes;
        std::optional<qint64> totalBytes;
        std::optional<QString> error;
        bool operator==(const RowInputs &) const = default;
    };

private:
    struct Listed
    {
        QString id;
        QString batchId;
        bool queued = false;
        bool operator==(const Listed &) const = default;
    };

    TransferManager &m_manager;
    QList<Listed> m_listed;
    QList<RowInputs> m_inputs;
    QList<TransferRowTexts> m_rows;
};

} // namespace halvane
