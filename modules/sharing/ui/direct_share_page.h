#pragma once

#include <QWidget>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace halvane {

class SharingServices;
class ShareSheetBottomBar;

// "/shareFiles": one-object links and direct links with a manifest in the user's bucket.
class DirectSharePage : public QWidget
{
    Q_OBJECT

public:
    explicit DirectSharePage(SharingServices &services, QWidget *parent = nullptr);

    QCheckBox *expirySwitch() const { return m_expiry; }
    QCheckBox *presignedSwitch() const { return m_presigned; }
    QCheckBox *unsignedSwitch() const { return m_unsigned; }
    QCheckBox *removeSwitch() const { return m_remove; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *corsButton() const { return m_cors; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *customDomainButton() const { return m_domain; }

    void submit();
    // "Copy to clipboard": through the V1 warning when the link carries the bucket's key.
    void copyLink();

private:
    void refresh();
    void setUpCors();

    SharingServices &m_services;
    QLabel *m_title;
    QCheckBox *m_expiry;
    QDateTimeEdit *m_validUntil;
    QLabel *m_s3Note;
    QLabel *m_backendNote;
    QLabel *m_unsignedWarning;
    QCheckBox *m_presigned;
    QCheckBox *m_remove;
    QLabel *m_presignedNote;
    QLabel *m_removeNote;
    QWidget *m_unsignedGroup;
    QCheckBox *m_unsigned;
    QPushButton *m_domain;
    QLabel *m_domainText;
    ShareSheetBottomBar *m_bar;
    QPushButton *m_copy;
    QPushButton *m_cors;
    QPushButton *m_create;
};

} // namespace halvane
