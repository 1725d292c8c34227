/*
 * Paints a three-quarter arc that turns 12 degrees every 30 ms, a full turn in about 0.9 seconds.
 * The show and hide events start and stop the timer, so a hidden ring asks for no repaints.
 */
#include "media/players/ui/busy_ring.h"

#include <QPainter>

namespace halvane {

BusyRing::BusyRing(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    setAccessibleName(tr("Loading"));
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void BusyRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int pen = qMax(3, width() / 14);
    painter.setPen(QPen(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // QPainter counts sixteenths of a degree counter-clockwise, so the negated start angle turns
    // the ring clockwise.
    painter.drawArc(r, -m_angle * 16, 270 * 16);
}

void BusyRing::showEvent(QShowEvent *)
{
    m_timer.start();
}

void BusyRing::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

} // namespace halvane
