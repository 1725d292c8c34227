/*
 * Shows the chosen file type as a small chip with a round icon, the type key and a remove button.
 * setType refreshes the text, colours and avatar together, while the button merely emits
 * deleted(); hiding the chip and dropping the filter are left to the owner.
 */
#include "shell/search/ui/file_type_filter_chip.h"

#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/ui/window/app_theme.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace halvane {

namespace {

constexpr int kAvatar = 24;

// The tiny type icon centred on a filled circle.
QPixmap avatarPixmap(const QString &key, const QColor &background, qreal ratio)
{
    // The pixmap is sized in device pixels, while the painter works in logical units once the
    // ratio is set: at ratio 1.5 it is 36 by 36 pixels, yet the circle is still drawn as 24 by 24.
    QPixmap pixmap(QSize(kAvatar, kAvatar) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawEllipse(QRectF(0, 0, kAvatar, kAvatar));
    const QPixmap icon = fileTypeIcon(key, SvgFileTypeThumbSize::tiny, 0, ratio);
    const QSizeF size = icon.deviceIndependentSize();
    // Centres by the icon's logical size; a 16 by 16 icon would land at (4, 4). Using its device
    // size would shift it on scaled screens.
    painter.drawPixmap(QPointF((kAvatar - size.width()) / 2, (kAvatar - size.height()) / 2), icon);
    return pixmap;
}

} // namespace

FileTypeFilterChip::FileTypeFilterChip(QWidget *parent)
    : QFrame(parent)
    , m_avatar(new QLabel(this))
    , m_label(new QLabel(this))
    , m_delete(new QToolButton(this))
{
    setObjectName(QStringLiteral("fileTypeFilterChip"));
    setFrameShape(QFrame::NoFrame);
    // Without this the Window colour that setType puts in the palette would not be painted.
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    m_avatar->setFixedSize(kAvatar, kAvatar);
    layout->addWidget(m_avatar);
    layout->addWidget(m_label);
    m_delete->setIcon(svgIcon(QStringLiteral("close")));
    m_delete->setIconSize({ 16, 16 });
    m_delete->setAutoRaise(true);
    m_delete->setToolTip(QStringLiteral("Remove file type filter"));
    m_delete->setAccessibleName(m_delete->toolTip());
    layout->addWidget(m_delete);
    connect(m_delete, &QToolButton::clicked, this, &FileTypeFilterChip::deleted);
}

void FileTypeFilterChip::setType(const QString &key)
{
    m_label->setText(key);
    setAccessibleName(QStringLiteral("File type ") + key);
    // Lightness runs from 0 to 255, so a window colour of #303030, at 48, selects the dark
    // colours.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QPalette chipPalette = palette();
    chipPalette.setColor(QPalette::Window, appPalette(dark).value(QStringLiteral("background-alt")));
    setPalette(chipPalette);
    m_avatar->setPixmap(avatarPixmap(key, appPalette(dark).value(QStringLiteral("primary-light")), devicePixelRatioF()));
}

QString FileTypeFilterChip::text() const
{
    return m_label->text();
}

} // namespace halvane
