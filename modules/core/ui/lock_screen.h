#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace halvane {

class AppLock;
class PasscodeDots;

// The passcode screen: the prompt as title, one dot per digit place, a keypad and, when the
// operating system's prompt is offered, a button for it. There is no way to cancel it.
class LockScreen : public QWidget
{
    Q_OBJECT

public:
    explicit LockScreen(AppLock *lock, QWidget *parent = nullptr);
    ~LockScreen() override;

    // A digit typed or pressed; a full entry goes to the lock.
    void enterDigit(int digit);
    void eraseDigit();
    int enteredDigits() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void submit();
    void refresh();

    AppLock *m_lock;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    PasscodeDots *m_dots = nullptr;
    QToolButton *m_nativeButton = nullptr;
    QList<QWidget *> m_keys;
    QString m_entry;
};

} // namespace halvane
