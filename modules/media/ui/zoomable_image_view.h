#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace halvane {

// A raster image that starts fitted inside the widget; the wheel (or pinch) zooms around the
// pointer and a drag pans while zoomed in. Not zoomed, a drag that moves down by more than
// 8 units in one move asks to close the preview.
class ZoomableImageView : public QWidget
{
    Q_OBJECT

public:
    explicit ZoomableImageView(QImage image, QWidget *parent = nullptr);

    bool isZoomedIn() const { return m_zoom > 1.0; }
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom, const QPointF &around);
    void resetZoom();
    const QImage &image() const { return m_image; }

Q_SIGNALS:
    void zoomedChanged(bool zoomedIn);
    void closeRequested();
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    qreal fitScale() const;
    QRectF imageRect() const;
    void clampOffset();

    QImage m_image;
    qreal m_zoom = 1.0; // on top of the fitted scale
    QPointF m_offset; // of the image centre from the widget centre
    QPointF m_lastPos;
    QPointF m_pressPos;
    bool m_dragging = false;
    bool m_moved = false;
};

} // namespace halvane
