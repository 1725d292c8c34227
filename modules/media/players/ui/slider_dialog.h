#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QSlider;

namespace halvane {

// A title, the value with one decimal in large bold fixed-width type, and a slider of 10 steps
// between two bounds; moving the slider applies the value at once.
class SliderDialog : public QDialog
{
    Q_OBJECT

public:
    SliderDialog(const QString &title, double min, double max, double value,
        std::function<void(double)> onChanged, QWidget *parent = nullptr);

    double value() const;
    QSlider *slider() const { return m_slider; }
    QString valueText() const;

private:
    double m_min;
    double m_max;
    QLabel *m_value;
    QSlider *m_slider;
};

// Opens the dialog over the parent and returns at once; it closes with the parent (a player page
// left while the dialog is open).
SliderDialog *showSliderDialog(QWidget *parent, const QString &title, double min, double max, double value,
    std::function<void(double)> onChanged);

} // namespace halvane
