#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace halvane {

class LockHolder;

// "/test": tries the named lock and its port by hand.
class PlaygroundPage : public QWidget
{
    Q_OBJECT

public:
    PlaygroundPage(LockHolder *holder, QWidget *parent = nullptr);

    QLabel *updateLabel() const { return m_update; }

private:
    void acquire(bool subscribe);
    void subscribe();

    LockHolder *m_holder = nullptr;
    QLabel *m_update = nullptr;
};

} // namespace halvane
