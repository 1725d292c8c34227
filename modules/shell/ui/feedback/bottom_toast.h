#pragma once

#include <QWidget>

class QLabel;

namespace halvane {

// The card toast at the bottom of the window: an alert icon and the text in bold, for 3 s.
class BottomToast : public QWidget
{
    Q_OBJECT

public:
    // Replaces a card that is still shown over the same window.
    static BottomToast *showOver(QWidget *window, const QString &text);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BottomToast(QWidget *window, const QString &text);

    QLabel *m_text = nullptr;
};

} // namespace halvane
