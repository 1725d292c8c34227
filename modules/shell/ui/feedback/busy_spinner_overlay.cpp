/*
 * Covers a window with a centred spinner and, on request, a blurred still picture of its content.
 * showSpinner() grabs the window once and keeps the blurred result, which paintEvent() draws until
 * hideSpinner() drops it. An event filter on the window makes the overlay follow its size while
 * visible.
 */
#include "shell/ui/feedback/busy_spinner_overlay.h"

#include "shell/ui/feedback/loading_spinner.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace halvane {

// Blurs across and then down, which equals a two-dimensional Gaussian for far less work: with
// sigma 1, 7 + 7 samples per pixel instead of 49. Sigma must be above 0, as the weights divide by
// it.
QImage gaussianBlurred(const QImage &source, double sigma)
{
    // Premultiplied colours keep transparent pixels from tinting their neighbours, and the format
    // gives the 32-bit pixels that the QRgb casts below need.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Nearly all of the curve's weight lies within three sigmas; sigma 1.0 gives radius 3 and 7
    // weights.
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    // Scaled to a sum of 1, so the blur neither brightens nor darkens the image.
    for (auto &k : kernel)
        k /= sum;
    const auto pass = [&](const QImage &in, bool horizontal) {
        QImage out(in.size(), in.format());
        for (int y = 0; y < in.height(); ++y) {
            auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < in.width(); ++x) {
                double a = 0, r = 0, g = 0, b = 0;
                for (int i = -radius; i <= radius; ++i) {
                    // Past the border the edge pixel is repeated: x = 0 with i = -3 reads column
                    // 0, not memory outside the row.
                    const int sx = horizontal ? std::clamp(x + i, 0, in.width() - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + i, 0, in.height() - 1);
                    const QRgb p = reinterpret_cast<const QRgb *>(in.constScanLine(sy))[sx];
                    const double k = kernel[i + radius];
                    a += qAlpha(p) * k;
                    r += qRed(p) * k;
                    g += qGreen(p) * k;
                    b += qBlue(p) * k;
                }
                dst[x] = qRgba(int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a + 0.5));
            }
        }
        return out;
    };
    return pass(pass(image, true), false);
}

BusySpinnerOverlay::BusySpinnerOverlay(QWidget *window)
    : QWidget(window)
    , m_window(window)
    , m_spinner(new LoadingSpinner(this))
{
    setObjectName(QStringLiteral("busySpinnerOverlay"));
    m_spinner->setFixedSize(48, 48);
    window->installEventFilter(this);
    // Without this the overlay would appear together with the window.
    hide();
}

void BusySpinnerOverlay::showSpinner(bool blur)
{
    setGeometry(m_window->rect());
    m_backdrop = QPixmap();
    if (blur) {
        // Grabbed before show(), since a hidden overlay is not part of the picture.
        const QPixmap shot = m_window->grab();
        m_backdrop = QPixmap::fromImage(gaussianBlurred(shot.toImage(), 1.0));
        // The blur builds new images with a ratio of 1. On a 2x screen an 800 px window gives a
        // 1600 px shot, which would be drawn at double size without this.
        m_backdrop.setDevicePixelRatio(shot.devicePixelRatio());
    }
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    show();
    raise();
}

void BusySpinnerOverlay::hideSpinner()
{
    hide();
    m_backdrop = QPixmap();
}

bool BusySpinnerOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden overlay can skip this, because showSpinner() sets the geometry again.
    if (watched == m_window && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(m_window->rect());
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }
    return QWidget::eventFilter(watched, event);
}

void BusySpinnerOverlay::paintEvent(QPaintEvent *)
{
    // With no picture nothing is painted, and the window shows through around the spinner.
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backdrop);
}

} // namespace halvane
