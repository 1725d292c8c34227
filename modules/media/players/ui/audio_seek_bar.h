#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QSlider;

namespace halvane {

// The buffered position under a position slider, both from 0 to the duration in milliseconds, and
// the remaining time at the right. Dragging shows the dragged value; releasing asks for the seek.
class AudioSeekBar : public QWidget
{
    Q_OBJECT

public:
    explicit AudioSeekBar(QWidget *parent = nullptr);

    void setDuration(qint64 ms);
    void setPosition(qint64 ms);
    void setBuffered(qint64 ms);

    qint64 duration() const { return m_duration; }
    qint64 shownPosition() const;
    QString remainingText() const;
    QSlider *slider() const { return m_slider; }

Q_SIGNALS:
    void seekRequested(qint64 ms);

private:
    void refresh();

    qint64 m_duration = 0;
    qint64 m_position = 0;
    qint64 m_buffered = 0;
    QProgressBar *m_bufferedBar;
    QSlider *m_slider;
    QLabel *m_remaining;
};

} // namespace halvane
