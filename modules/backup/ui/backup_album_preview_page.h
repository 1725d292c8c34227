#pragma once

#include "backup/photo_library.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <memory>

class QLabel;
class QListView;

namespace halvane {

// The assets of one album for the preview grid: thumbnails are read on a worker as cells ask.
class AlbumAssetsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    AlbumAssetsModel(std::shared_ptr<PhotoLibrary> library, QObject *parent = nullptr);

    void setAssets(QList<PhotoAsset> assets);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::shared_ptr<PhotoLibrary> m_library;
    QList<PhotoAsset> m_assets;
    mutable QHash<QString, QPixmap> m_thumbnails;
    mutable QSet<QString> m_requested;
};

// "/backupAlbumPreview": the album's name and id and a grid of its assets, 5 across.
class BackupAlbumPreviewPage : public QWidget
{
    Q_OBJECT

public:
    BackupAlbumPreviewPage(
        std::shared_ptr<PhotoLibrary> library, const QString &albumId, QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QLabel *idLabel() const { return m_id; }
    AlbumAssetsModel *model() const { return m_model; }

private:
    QLabel *m_name = nullptr;
    QLabel *m_id = nullptr;
    QListView *m_grid = nullptr;
    AlbumAssetsModel *m_model = nullptr;
};

} // namespace halvane
