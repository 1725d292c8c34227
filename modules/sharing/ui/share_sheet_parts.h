#pragma once

#include <QWidget>

class QDateTimeEdit;
class QProgressBar;
class QPushButton;
class QHBoxLayout;

namespace halvane {

// The 52-pixel bottom bar of a share sheet: the thin busy bar (a 4-pixel gap while idle) over the
// copy and create buttons.
class ShareSheetBottomBar : public QWidget
{
    Q_OBJECT

public:
    explicit ShareSheetBottomBar(QWidget *parent = nullptr);

    QProgressBar *busyIndicator() const { return m_busy; }
    QHBoxLayout *buttons() const { return m_buttons; }
    void setBusy(bool busy);

private:
    QProgressBar *m_busy;
    QWidget *m_gap;
    QHBoxLayout *m_buttons;
};

// A "Valid until" field: earliest now, latest as given.
QDateTimeEdit *makeValidUntilField(const QDateTime &initial, const QDateTime &latest, QWidget *parent);

} // namespace halvane
