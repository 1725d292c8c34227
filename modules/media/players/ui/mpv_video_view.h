#pragma once

#include <QImage>
#include <QWidget>

struct mpv_render_context;

namespace halvane {

class MpvPlayer;

// Shows a player's picture, fitted inside the widget on black. It uses libmpv's software render
// API into an image painted by the widget: it needs no OpenGL context, so it behaves the same on
// every desktop and on the offscreen platform.
class MpvVideoView : public QWidget
{
    Q_OBJECT

public:
    explicit MpvVideoView(MpvPlayer *player, QWidget *parent = nullptr);
    ~MpvVideoView() override;

    // The last frame drawn (for tests and screenshots).
    QImage lastFrame() const { return m_frame; }

Q_SIGNALS:
    void frameDrawn();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void renderFrame(bool force = false);
    void releaseRenderContext();
    void resizeEvent(QResizeEvent *event) override;

    MpvPlayer *m_player;
    mpv_render_context *m_render = nullptr;
    QImage m_frame;
    bool m_pending = false;
};

} // namespace halvane
