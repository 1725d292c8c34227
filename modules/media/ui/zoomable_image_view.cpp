/*
 * Draws an image centred in the widget and turns wheel, pinch and mouse input into zoom, pan, tap
 * and close requests. The whole view state is m_zoom, a factor on top of the fitted scale, and
 * m_offset, the shift of the image centre. Input handlers change these through setZoom or a drag,
 * clampOffset then limits the shift, and painting derives the rectangle from both.
 */
#include "media/ui/zoomable_image_view.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {

constexpr qreal kMaxZoom = 8.0;
constexpr qreal kCloseDragStep = 8.0;

} // namespace

ZoomableImageView::ZoomableImageView(QImage image, QWidget *parent)
    : QWidget(parent)
    , m_image(std::move(image))
{
    setObjectName(QStringLiteral("ZoomableImageView"));
    setAccessibleName(QStringLiteral("Image"));
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The cap of 1.0 keeps small images at their own size. A 1600x900 image in an 800x600 widget gives
// min(0.5, 0.67, 1.0) = 0.5. The early return avoids dividing by a null image's zero size.
qreal ZoomableImageView::fitScale() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return 1.0;
    const QSizeF size = m_image.deviceIndependentSize();
    return std::min({ width() / size.width(), height() / size.height(), 1.0 });
}

QRectF ZoomableImageView::imageRect() const
{
    const QSizeF size = m_image.deviceIndependentSize() * fitScale() * m_zoom;
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_offset;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

// An image 1000 wide in a widget 800 wide may shift by at most 100 either way, so no gap opens at
// its edges. An image smaller than the widget gets a limit of 0 and stays centred.
void ZoomableImageView::clampOffset()
{
    const QSizeF size = m_image.deviceIndependentSize() * fitScale() * m_zoom;
    const qreal maxX = std::max(0.0, (size.width() - width()) / 2);
    const qreal maxY = std::max(0.0, (size.height() - height()) / 2);
    m_offset.setX(std::clamp(m_offset.x(), -maxX, maxX));
    m_offset.setY(std::clamp(m_offset.y(), -maxY, maxY));
}

void ZoomableImageView::setZoom(qreal zoom, const QPointF &around)
{
    const bool wasZoomed = isZoomedIn();
    zoom = std::clamp(zoom, 1.0, kMaxZoom);
    // Keep the image point under the pointer where it is.
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_offset;
    const QPointF fromCentre = around - centre;
    // Needs the old m_zoom, so it comes before the assignment. Going from 1 to 2 with the pointer
    // 100 right of the centre adds 100 - 200 = -100: the point now lies 200 from a centre moved
    // 100 left. Clamping can still shift it near the edges.
    m_offset += fromCentre - fromCentre * (zoom / m_zoom);
    m_zoom = zoom;
    clampOffset();
    update();
    if (wasZoomed != isZoomedIn())
        Q_EMIT zoomedChanged(isZoomedIn());
}

void ZoomableImageView::resetZoom()
{
    m_offset = {};
    setZoom(1.0, rect().center());
}

void ZoomableImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom * fitScale() < 2.0);
    painter.drawImage(imageRect(), m_image);
}

void ZoomableImageView::wheelEvent(QWheelEvent *event)
{
    // One 120-unit wheel notch is one step and multiplies the zoom by 1.25; smaller deltas give
    // fractional steps.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0 || std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y())) {
        // Sideways swipes are the preview page's paging.
        event->ignore();
        return;
    }
    setZoom(m_zoom * std::pow(1.25, steps), event->position());
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_moved = false;
    m_lastPos = m_pressPos = event->position();
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPointF delta = event->position() - m_lastPos;
    m_lastPos = event->position();
    // Measured from the press position, so slow movement adds up too; beyond 3 units the release
    // no longer counts as a tap.
    if ((event->position() - m_pressPos).manhattanLength() > 3)
        m_moved = true;
    if (isZoomedIn()) {
        m_offset += delta;
        clampOffset();
        update();
    } else if (delta.y() > kCloseDragStep) {
        // Ending the drag first means later moves cannot ask again and the release emits no tap.
        m_dragging = false;
        Q_EMIT closeRequested();
    }
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && !m_moved && event->button() == Qt::LeftButton)
        Q_EMIT tapped();
    m_dragging = false;
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (isZoomedIn())
        resetZoom();
    else
        setZoom(2.0, event->position());
}

bool ZoomableImageView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            setZoom(m_zoom * (1.0 + gesture->value()), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace halvane
