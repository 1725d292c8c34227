/*
 * Shows a position slider over a buffered bar, with the remaining time beside them. The setters
 * store milliseconds and call refresh(), which writes both bars and the label from the stored
 * values. While the slider is held, setPosition() no longer moves it, and letting go emits one
 * seekRequested.
 */
#include "media/players/ui/audio_seek_bar.h"

#include "media/players/playlist_order.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>

#include <climits>

namespace halvane {

namespace {
// The Qt bars take int while the times are 64-bit. A time of 3,000,000,000 ms, about 35 days,
// becomes 2,147,483,647, and a negative one becomes 0.
int clampToInt(qint64 v)
{
    return int(qBound<qint64>(0, v, qint64(INT_MAX)));
}
} // namespace

AudioSeekBar::AudioSeekBar(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *stack = new QGridLayout;
    m_bufferedBar = new QProgressBar(this);
    m_bufferedBar->setTextVisible(false);
    m_bufferedBar->setMaximumHeight(4);
    m_bufferedBar->setAccessibleName(tr("Buffered"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setAccessibleName(tr("Position"));
    stack->addWidget(m_bufferedBar, 0, 0, Qt::AlignVCenter);
    stack->addWidget(m_slider, 0, 0);
    row->addLayout(stack, 1);
    m_remaining = new QLabel(this);
    m_remaining->setMinimumWidth(56);
    m_remaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_remaining);

    connect(m_slider, &QSlider::sliderMoved, this, [this] { refresh(); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { Q_EMIT seekRequested(qint64(m_slider->value())); });
    refresh();
}

void AudioSeekBar::setDuration(qint64 ms)
{
    m_duration = qMax<qint64>(ms, 0);
    refresh();
}

void AudioSeekBar::setPosition(qint64 ms)
{
    m_position = ms;
    refresh();
}

void AudioSeekBar::setBuffered(qint64 ms)
{
    m_buffered = ms;
    refresh();
}

qint64 AudioSeekBar::shownPosition() const
{
    return m_slider->isSliderDown() ? qint64(m_slider->value()) : qBound<qint64>(0, m_position, m_duration);
}

QString AudioSeekBar::remainingText() const
{
    return remainingTimeText(m_duration, shownPosition());
}

void AudioSeekBar::refresh()
{
    const int max = clampToInt(m_duration);
    // A range of 0 to 0 would turn QProgressBar into its busy animation, so a duration of 0 uses 0
    // to 1 and shows an empty bar.
    m_bufferedBar->setRange(0, qMax(max, 1));
    m_bufferedBar->setValue(clampToInt(qMin(m_buffered, m_duration)));
    m_slider->setRange(0, max);
    if (!m_slider->isSliderDown())
        m_slider->setValue(clampToInt(qBound<qint64>(0, m_position, m_duration)));
    m_remaining->setText(remainingText());
}

} // namespace halvane
