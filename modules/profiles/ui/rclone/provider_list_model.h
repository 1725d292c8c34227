#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

namespace halvane {

// The rows of the provider chooser: the hosted account, S3 compatible, then the rclone back ends
// under the headers "Cloud storage", "Other providers" and "Protocols".
class ProviderListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class RowKind { Hosted, S3Compatible, Header, Backend };
    enum Role { KindRole = Qt::UserRole + 1, TypeRole };

    struct Row
    {
        RowKind kind;
        QString title;
        QString type; // the rclone type of a back-end row
    };

    explicit ProviderListModel(QObject *parent = nullptr);

    static QList<Row> providerRows();
    // Keeps the back-end rows whose type is among the given ones (the rclone binary's back ends,
    // spelled as rclone matches them: lower case, no spaces) and the headers that keep a row.
    void keepAvailableBackends(const QSet<QString> &types);
    const Row &row(int index) const { return m_rows.at(index); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Row> m_rows;
};

// The picture of a back end at 24 pixels: its logo from "assets/logos/rclone/", else the generic
// storage icon.
QIcon backendLogo(const QString &type);

} // namespace halvane
