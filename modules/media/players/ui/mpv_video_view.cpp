/*
 * Renders mpv's video in software into a QImage and paints that image. mpv's update callback
 * queues renderFrame() on the widget's thread, which fills m_frame and asks for a repaint. The
 * render context is freed by whichever comes first, the player's aboutToBeDestroyed or this view's
 * destructor.
 */
#include "media/players/ui/mpv_video_view.h"

#include "media/players/mpv_player.h"

#include <mpv/render.h>

#include <QMetaObject>
#include <QPainter>

namespace halvane {

MpvVideoView::MpvVideoView(MpvPlayer *player, QWidget *parent)
    : QWidget(parent)
    , m_player(player)
{
    setAccessibleName(tr("Video"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    mpv_render_param params[] = {
        { MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW) },
        { MPV_RENDER_PARAM_INVALID, nullptr },
    };
    // On failure m_render stays null, renderFrame() returns at once and the view paints plain
    // black.
    if (mpv_render_context_create(&m_render, player->handle(), params) < 0) {
        m_render = nullptr;
        return;
    }
    // A direct connection frees the context inside the emit, before the player's destruction goes
    // on.
    connect(player, &MpvPlayer::aboutToBeDestroyed, this, &MpvVideoView::releaseRenderContext, Qt::DirectConnection);
    mpv_render_context_set_update_callback(
        m_render,
        [](void *self) {
            // mpv may call this from any thread and forbids calls into its API from here, so the
            // work is queued.
            QMetaObject::invokeMethod(static_cast<MpvVideoView *>(self), [view = static_cast<MpvVideoView *>(self)] { view->renderFrame(); }, Qt::QueuedConnection);
        },
        this);
}

MpvVideoView::~MpvVideoView()
{
    releaseRenderContext();
}

void MpvVideoView::releaseRenderContext()
{
    // The render context must go before its player.
    if (m_render) {
        // The callback goes first, so that mpv cannot call into the view while the context is
        // being freed.
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        mpv_render_context_free(m_render);
        m_render = nullptr;
    }
}

void MpvVideoView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderFrame(true);
}

void MpvVideoView::renderFrame(bool force)
{
    if (!m_render)
        return;
    const bool newFrame = mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME;
    // A forced call redraws the current picture at the new size, but does nothing before the first
    // frame.
    if (!newFrame && (!force || m_frame.isNull()))
        return;
    // Rendering uses device pixels: 640x360 at a ratio of 1.5 becomes 960x540. Setting the ratio
    // on the image later makes it paint at 640x360 again.
    const QSize size = (QSizeF(this->size()) * devicePixelRatioF()).toSize();
    if (size.isEmpty())
        return;
    if (m_frame.size() != size)
        m_frame = QImage(size, QImage::Format_RGBX8888);
    int sw[2] = { size.width(), size.height() };
    size_t stride = size_t(m_frame.bytesPerLine());
    // Four bytes per pixel, the last one unused, which matches Format_RGBX8888 above.
    char format[] = "rgb0";
    mpv_render_param params[] = {
        { MPV_RENDER_PARAM_SW_SIZE, sw },
        { MPV_RENDER_PARAM_SW_FORMAT, format },
        { MPV_RENDER_PARAM_SW_STRIDE, &stride },
        { MPV_RENDER_PARAM_SW_POINTER, m_frame.bits() },
        { MPV_RENDER_PARAM_INVALID, nullptr },
    };
    if (mpv_render_context_render(m_render, params) >= 0) {
        m_frame.setDevicePixelRatio(devicePixelRatioF());
        update();
        Q_EMIT frameDrawn();
    }
}

void MpvVideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull())
        painter.drawImage(QPointF(0, 0), m_frame);
}

} // namespace halvane
