/*
 * Shows a message as a card near the bottom of a window and removes it after three seconds.
 * showOver() is the way in, as the constructor is private: it retires older cards, sizes the new
 * one to its wrapped text and starts the timer that deletes it. The card is a child of the window
 * laid over its content, so its position is worked out once, when it is shown.
 */
#include "shell/ui/feedback/bottom_toast.h"

#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace halvane {

BottomToast::BottomToast(QWidget *window, const QString &text)
    : QWidget(window)
{
    setObjectName(QStringLiteral("bottomToast"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 12);
    layout->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(svgIcon(QStringLiteral("alert"), QColor(0xF0, 0xA2, 0x9C)).pixmap(24, 24));
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("bottomToastText"));
    m_text->setWordWrap(true);
    QFont font = m_text->font();
    font.setPixelSize(15);
    font.setBold(true);
    m_text->setFont(font);
    QPalette p = m_text->palette();
    p.setColor(QPalette::WindowText, QColor(0xDC, 0x30, 0x55));
    m_text->setPalette(p);
    layout->addWidget(icon);
    layout->addWidget(m_text, 1);
    setAccessibleName(text);
}

BottomToast *BottomToast::showOver(QWidget *window, const QString &text)
{
    if (!window)
        return nullptr;
    // deleteLater() leaves an old card in place until the event loop runs; raise() below puts the
    // new one on top meanwhile.
    for (auto *old : window->findChildren<BottomToast *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto *toast = new BottomToast(window, text);
    // Leaves at least 16 px at each side: a 400 px window gives a 368 px card at x = 16, a 1000 px
    // window one of 520 px at x = 240.
    const int width = std::min(window->width() - 32, 520);
    // The text wraps, so the height depends on the width. Taking the larger value also covers
    // heightForWidth() giving -1.
    const int height = std::max(toast->sizeHint().height(), toast->heightForWidth(width));
    toast->setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
    toast->show();
    toast->raise();
    // With the toast as the timer's context, a card deleted earlier takes its pending call with
    // it.
    QTimer::singleShot(3000, toast, &QObject::deleteLater);
    return toast;
}

QString BottomToast::text() const
{
    return m_text->text();
}

void BottomToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read from the palette at each paint, so a theme change shows at the next repaint.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QPainterPath path;
    // Moved in by half a pixel so that the 1 px outline falls on whole pixels and is not cut off
    // at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(path, dark ? QColor(0x21, 0x21, 0x21) : QColor(0xFA, 0xFA, 0xFA));
    painter.setPen(QPen(QColor(0, 0, 0, 31), 1));
    painter.drawPath(path);
}

} // namespace halvane
