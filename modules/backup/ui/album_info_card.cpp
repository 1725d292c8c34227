#include "backup/ui/album_info_card.h"

#include "backup/photo_library.h"
#include "backup/ui/backup_screens.h"

#include <QApplication>
#include <QFuture>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

QPixmap coverOf(const std::optional<QByteArray> &thumbnail)
{
    QPixmap pixmap;
    if (thumbnail && pixmap.loadFromData(*thumbnail))
        return pixmap.scaled(200, 200, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
            .copy(0, 0, 200, 200);
    // No picture: the application's logo.
    QPixmap logo(200, 200);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    QSvgRenderer(QStringLiteral(":/assets/icons/halvane.svg")).render(&painter, QRectF(40, 40, 120, 120));
    return logo;
}

} // namespace

AlbumInfoCard::AlbumInfoCard(const BackupAlbum &album, std::shared_ptr<PhotoLibrary> library, QWidget *parent)
    : QFrame(parent)
    , m_album(album)
{
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(214, 265);
    setAccessibleName(album.name());
    setAccessibleDescription(backupText(QStringLiteral("backup_album_selection_page_albums_tap")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *picture = new QLabel(this);
    picture->setFixedSize(200, 200);
    picture->setPixmap(coverOf(album.thumbnail));
    m_badge = new QLabel(picture);
    m_badge->move(8, 8);
    m_badge->hide();
    layout->addWidget(picture);
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    auto *name = new QLabel(album.name(), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setStyleSheet(QStringLiteral("color: grey;"));
    texts->addWidget(name);
    texts->addWidget(m_count);
    row->addLayout(texts, 1);
    auto *preview = new QToolButton(this);
    preview->setText(QStringLiteral("›"));
    preview->setToolTip(QStringLiteral("Preview album"));
    preview->setAccessibleName(QStringLiteral("Preview ") + album.name());
    connect(preview, &QToolButton::clicked, this, [this] { Q_EMIT previewRequested(m_album.albumId()); });
    row->addWidget(preview);
    layout->addLayout(row);

    // The count: the album first, then its size; "0" while either is missing.
    QPointer<AlbumInfoCard> self(this);
    const QString albumId = album.albumId();
    QtFuture::makeReadyFuture()
        .then(QThreadPool::globalInstance(),
            [library, albumId]() -> std::pair<int, bool> {
                try {
                    const PhotoAlbum found = library->album(albumId);
                    return { library->assetCount(found), found.isAll };
                } catch (...) {
                    return { -1, false };
                }
            })
        .then(qApp, [self](std::pair<int, bool> count) {
            if (!self || count.first < 0)
                return;
            QString text = QString::number(count.first);
            if (count.second)
                text += QStringLiteral(" (") + backupText(QStringLiteral("backup_all")) + QLatin1Char(')');
            self->m_count->setText(text);
        });
}

void AlbumInfoCard::setBadge(bool included, bool excluded)
{
    if (included) {
        m_badge->setText(backupText(QStringLiteral("album_info_card_backup_album_included")));
        m_badge->setStyleSheet(QStringLiteral(
            "background: palette(highlight); color: palette(highlighted-text); padding: 2px 6px;"));
    } else if (excluded) {
        m_badge->setText(backupText(QStringLiteral("album_info_card_backup_album_excluded")));
        m_badge->setStyleSheet(QStringLiteral("background: #c62828; color: white; padding: 2px 6px;"));
    }
    m_badge->setVisible(included || excluded);
    m_badge->adjustSize();
}

void AlbumInfoCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A double click excludes: the single click waits for the double-click interval first.
    m_pendingClick = true;
    QPointer<AlbumInfoCard> self(this);
    QTimer::singleShot(QApplication::doubleClickInterval(), this, [self] {
        if (self && self->m_pendingClick) {
            self->m_pendingClick = false;
            Q_EMIT self->includeToggled(self->m_album);
        }
    });
}

void AlbumInfoCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    m_pendingClick = false;
    Q_EMIT excludeToggled(m_album);
}

void AlbumInfoCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (event->modifiers() & Qt::ShiftModifier)
            Q_EMIT excludeToggled(m_album);
        else
            Q_EMIT includeToggled(m_album);
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace halvane
