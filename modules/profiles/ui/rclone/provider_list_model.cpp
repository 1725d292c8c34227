#include "profiles/ui/rclone/provider_list_model.h"

#include "profiles/rclone_backends/rclone_backend_catalog.h"
#include "profiles/ui/connection_icons.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QStyle>

namespace halvane {

namespace {

QIcon assetIcon(const QString &path, const QString &fallback)
{
    for (const QString &candidate : { QStringLiteral(":/") + path, path }) {
        if (QFile::exists(candidate))
            return QIcon(candidate);
    }
    return connectionIcon(fallback);
}

} // namespace

QIcon backendLogo(const QString &type)
{
    const std::optional<QString> file = RcloneBackendCatalog::backendLogoFile(type);
    if (!file)
        return connectionIcon(QStringLiteral("storage"));
    return assetIcon(QStringLiteral("assets/logos/rclone/") + *file, QStringLiteral("storage"));
}

ProviderListModel::ProviderListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_rows(providerRows())
{ }

QList<ProviderListModel::Row> ProviderListModel::providerRows()
{
    QList<Row> rows;
    rows << Row { RowKind::Hosted, QStringLiteral("Halvane"), {} };
    rows << Row { RowKind::S3Compatible, QStringLiteral("S3 compatible"), QStringLiteral("s3") };
    const QStringList cloud = RcloneBackendCatalog::cloudStorageBackendTypes();
    const auto addGroup = [&rows](const QString &header, const QStringList &types) {
        rows << Row { RowKind::Header, header, {} };
        for (const QString &type : types)
            rows << Row { RowKind::Backend, backendDisplayName(type), type };
    };
    addGroup(QStringLiteral("Cloud storage"), cloud);
    QStringList others;
    for (const QString &type : RcloneBackendCatalog::webLoginBackendTypes()) {
        if (!cloud.contains(type))
            others << type;
    }
    addGroup(QStringLiteral("Other providers"), others);
    addGroup(QStringLiteral("Protocols"), RcloneBackendCatalog::protocolBackendTypes());
    return rows;
}

void ProviderListModel::keepAvailableBackends(const QSet<QString> &types)
{
    QList<Row> kept;
    for (const Row &row : m_rows) {
        if (row.kind == RowKind::Backend && !types.contains(row.type))
            continue;
        // A header whose rows all went goes with them.
        if (!kept.isEmpty() && kept.last().kind == RowKind::Header && row.kind == RowKind::Header)
            kept.removeLast();
        kept << row;
    }
    if (!kept.isEmpty() && kept.last().kind == RowKind::Header)
        kept.removeLast();
    beginResetModel();
    m_rows = kept;
    endResetModel();
}

int ProviderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProviderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case Qt::DecorationRole:
        if (row.kind == RowKind::Hosted)
            return assetIcon(QStringLiteral("assets/logos/logo_42.png"), QStringLiteral("account"));
        if (row.kind == RowKind::Header)
            return {};
        if (row.kind == RowKind::S3Compatible)
            return connectionIcon(QStringLiteral("bucket"));
        return backendLogo(row.type);
    case Qt::FontRole:
        if (row.kind == RowKind::Header) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (row.kind == RowKind::Header)
            return int(Qt::AlignCenter);
        return {};
    case KindRole:
        return int(row.kind);
    case TypeRole:
        return row.type;
    default:
        return {};
    }
}

Qt::ItemFlags ProviderListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (m_rows.at(index.row()).kind == RowKind::Header)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace halvane
