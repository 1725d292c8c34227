/*
 * Maps a range of doubles onto a slider with whole-number positions and back. The slider position
 * is the only state: value() and the label are both worked out from it, and each move refreshes
 * the label before the callback runs.
 */
#include "media/players/ui/slider_dialog.h"

#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace halvane {

namespace {
constexpr int kSteps = 10;
}

SliderDialog::SliderDialog(const QString &title, double min, double max, double value,
    std::function<void(double)> onChanged, QWidget *parent)
    : QDialog(parent)
    , m_min(min)
    , m_max(max)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    m_value = new QLabel(this);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.8);
    m_value->setFont(font);
    m_value->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_value);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, kSteps);
    m_slider->setPageStep(1);
    m_slider->setAccessibleName(title);
    const double span = max - min;
    // The start value is clamped and rounded to the nearest step: 34 between 0 and 100 becomes
    // step 3, so value() gives 30. An empty or reversed range would make the division meaningless
    // and starts at step 0.
    m_slider->setValue(span > 0 ? int(std::lround((qBound(min, value, max) - min) / span * kSteps)) : 0);
    m_slider->setMinimumWidth(260);
    layout->addWidget(m_slider);
    m_value->setText(valueText());

    // Connected after the initial setValue, so opening the dialog does not call onChanged.
    connect(m_slider, &QSlider::valueChanged, this, [this, onChanged] {
        m_value->setText(valueText());
        if (onChanged)
            onChanged(this->value());
    });
}

double SliderDialog::value() const
{
    return m_min + (m_max - m_min) * m_slider->value() / kSteps;
}

QString SliderDialog::valueText() const
{
    return QString::number(value(), 'f', 1);
}

SliderDialog *showSliderDialog(QWidget *parent, const QString &title, double min, double max, double value,
    std::function<void(double)> onChanged)
{
    auto *dialog = new SliderDialog(title, min, max, value, std::move(onChanged), parent);
    // The dialog deletes itself when closed, so the returned pointer is valid only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace halvane
