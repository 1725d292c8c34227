#pragma once

#include <QPixmap>
#include <QWidget>

namespace halvane {

class LoadingSpinner;

// The root's own loading host: a centred spinner over the window. With "blurOnLoading" on (its
// default) the window behind is blurred (sigma 1.0); with it off, the spinner alone.
class BusySpinnerOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit BusySpinnerOverlay(QWidget *window);

    // blur: the setting's value at the moment it is shown.
    void showSpinner(bool blur);
    void hideSpinner();
    bool blurred() const { return !m_backdrop.isNull(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_window;
    LoadingSpinner *m_spinner;
    QPixmap m_backdrop;
};

// A copy of the image blurred with a Gaussian of the given sigma in both directions.
QImage gaussianBlurred(const QImage &image, double sigma);

} // namespace halvane
