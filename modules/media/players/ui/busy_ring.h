#pragma once

#include <QTimer>
#include <QWidget>

namespace halvane {

// A turning ring shown while the player loads or buffers.
class BusyRing : public QWidget
{
    Q_OBJECT

public:
    explicit BusyRing(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace halvane
