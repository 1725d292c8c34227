/*
 * Paints a three-quarter arc that a timer turns. The timer runs only between the show and hide
 * events, so a hidden spinner causes no repaints.
 */
#include "shell/ui/feedback/loading_spinner.h"

#include <QPainter>
#include <QTimer>

namespace halvane {

LoadingSpinner::LoadingSpinner(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("loadingSpinner"));
    setAccessibleName(QStringLiteral("Loading"));
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms: 45 steps, or about 720 ms, for a full turn.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void LoadingSpinner::showEvent(QShowEvent *)
{
    m_timer->start();
}

void LoadingSpinner::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

void LoadingSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The margin keeps the stroke inside the widget: at 32 x 32 the box is 28 wide and starts at
    // 2.
    const int side = std::min(width(), height()) - 4;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise when positive, so the negated
    // start angle turns the arc clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

} // namespace halvane
