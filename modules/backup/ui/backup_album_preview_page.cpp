#include "backup/ui/backup_album_preview_page.h"

#include "shell/ui/window/page_app_bar.h"

#include <QApplication>
#include <QFuture>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>

namespace halvane {

AlbumAssetsModel::AlbumAssetsModel(std::shared_ptr<PhotoLibrary> library, QObject *parent)
    : QAbstractListModel(parent)
    , m_library(std::move(library))
{ }

void AlbumAssetsModel::setAssets(QList<PhotoAsset> assets)
{
    beginResetModel();
    m_assets = std::move(assets);
    endResetModel();
}

int AlbumAssetsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_assets.size());
}

QVariant AlbumAssetsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_assets.size())
        return {};
    const PhotoAsset &asset = m_assets[index.row()];
    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return asset.title;
    if (role == Qt::SizeHintRole)
        return QSize(100, 100);
    if (role != Qt::DecorationRole)
        return {};
    const auto cached = m_thumbnails.constFind(asset.id);
    if (cached != m_thumbnails.constEnd())
        return *cached;
    if (!m_requested.contains(asset.id)) {
        // Read only for the cells the view paints; the spinner's place stays empty meanwhile.
        m_requested.insert(asset.id);
        QPointer<const AlbumAssetsModel> self(this);
        auto library = m_library;
        QtFuture::makeReadyFuture()
            .then(QThreadPool::globalInstance(),
                [library, asset] { return library->thumbnail(asset, QSize(200, 200), 50); })
            .then(qApp, [self, id = asset.id](const std::optional<QByteArray> &bytes) {
                if (!self || !bytes)
                    return;
                auto *model = const_cast<AlbumAssetsModel *>(self.data());
                QPixmap pixmap;
                if (!pixmap.loadFromData(*bytes))
                    return;
                model->m_thumbnails.insert(
                    id, pixmap.scaled(100, 100, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
                for (int row = 0; row < model->m_assets.size(); ++row) {
                    if (model->m_assets[row].id == id) {
                        const QModelIndex changed = model->index(row);
                        Q_EMIT model->dataChanged(changed, changed, { Qt::DecorationRole });
                    }
                }
            });
    }
    return {};
}

BackupAlbumPreviewPage::BackupAlbumPreviewPage(
    std::shared_ptr<PhotoLibrary> library, const QString &albumId, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BackupAlbumPreviewPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new PageAppBar(QStringLiteral("..."), PageAppBar::Leading::back, this);
    m_name = bar->titleLabel();
    layout->addWidget(bar);
    m_id = new QLabel(QStringLiteral("ID ..."), this);
    m_id->setStyleSheet(QStringLiteral("color: grey; font-size: small; padding-left: 16px;"));
    layout->addWidget(m_id);
    m_model = new AlbumAssetsModel(library, this);
    m_grid = new QListView(this);
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setIconSize(QSize(100, 100));
    m_grid->setGridSize(QSize(102, 102));
    m_grid->setUniformItemSizes(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setModel(m_model);
    // Five cells across, with room for the frame and the scroll bar.
    m_grid->setFixedWidth(
        5 * 102 + 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width() + 4);
    m_grid->setAccessibleName(QStringLiteral("Album assets"));
    layout->addWidget(m_grid, 1, Qt::AlignHCenter);

    QPointer<BackupAlbumPreviewPage> self(this);
    QtFuture::makeReadyFuture()
        .then(QThreadPool::globalInstance(),
            [library, albumId] {
                const PhotoAlbum album = library->album(albumId);
                return std::make_pair(album, library->assets(album, 0, library->assetCount(album)));
            })
        .then(this,
            [self](const std::pair<PhotoAlbum, QList<PhotoAsset>> &loaded) {
                if (!self)
                    return;
                self->m_name->setText(loaded.first.name);
                self->m_id->setText(QStringLiteral("ID ") + loaded.first.id);
                self->m_model->setAssets(loaded.second);
            })
        .onFailed(this, [] {});
}

} // namespace halvane
