/*
 * Provides two building blocks for share pages: a bottom bar that can show activity above its
 * buttons, and a date-time field limited to a range. The caller fills the bar's button row and
 * switches its activity with setBusy.
 */
#include "sharing/ui/share_sheet_parts.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace halvane {

ShareSheetBottomBar::ShareSheetBottomBar(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(4);
    m_busy->setAccessibleName(QStringLiteral("Busy"));
    m_busy->hide();
    // As high as the busy bar. setBusy shows one of the two and hides the other, so the buttons
    // below do not jump when work starts or ends.
    m_gap = new QWidget(this);
    m_gap->setFixedHeight(4);
    layout->addWidget(m_busy);
    layout->addWidget(m_gap);
    m_buttons = new QHBoxLayout;
    m_buttons->setContentsMargins(12, 0, 12, 0);
    layout->addLayout(m_buttons);
    setFixedHeight(52);
}

void ShareSheetBottomBar::setBusy(bool busy)
{
    m_busy->setVisible(busy);
    m_gap->setVisible(!busy);
}

QDateTimeEdit *makeValidUntilField(const QDateTime &initial, const QDateTime &latest, QWidget *parent)
{
    auto *field = new QDateTimeEdit(initial, parent);
    field->setCalendarPopup(true);
    // The lower limit is taken once, when the field is made, and does not move on while the page
    // stays open.
    field->setMinimumDateTime(QDateTime::currentDateTime());
    field->setMaximumDateTime(latest);
    field->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    field->setAccessibleName(QStringLiteral("Valid until"));
    field->setMaximumWidth(320);
    return field;
}

} // namespace halvane
