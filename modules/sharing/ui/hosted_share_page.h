#pragma once

#include <QWidget>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace halvane {

class SharingServices;
class ShareSheetBottomBar;

// "/share": a link of the selection through the hosted API.
class HostedSharePage : public QWidget
{
    Q_OBJECT

public:
    explicit HostedSharePage(SharingServices &services, QWidget *parent = nullptr);

    QCheckBox *expirySwitch() const { return m_expiry; }
    QDateTimeEdit *validUntilField() const { return m_validUntil; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *createButton() const { return m_create; }

    // "Create"/"Recreate": the link, copied with a toast; failures in a 10-second toast.
    void submit();

private:
    void refresh();

    SharingServices &m_services;
    QLabel *m_title;
    QCheckBox *m_expiry;
    QDateTimeEdit *m_validUntil;
    ShareSheetBottomBar *m_bar;
    QPushButton *m_copy;
    QPushButton *m_create;
};

} // namespace halvane
