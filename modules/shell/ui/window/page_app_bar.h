#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace halvane {

// The bar on top of a simple page: a back button (or a close button for a page shown as a
// dialog), the bold title, and room for actions on the right. Back pops the router and goes to
// "/" when there is nothing to pop.
class PageAppBar : public QWidget
{
    Q_OBJECT

public:
    enum class Leading { back, close };

    explicit PageAppBar(const QString &title, Leading leading = Leading::back, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QToolButton *leadingButton() const { return m_leading; }
    void addAction(QWidget *action);

private:
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_leading = nullptr;
};

// Pops the router; goes to "/" when nothing was popped.
void backOrHome();

} // namespace halvane
