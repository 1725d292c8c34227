#pragma once

#include "account/ui/auth_page_layout.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

namespace halvane {

// "Scan QR code using TOTP app": the service's QR code (SVG, drawn 200 by 200) and the field
// for the app's 6-character code. "Enable" reports a code that passed the checks; "Cancel"
// (and Escape) reject, which the section answers by removing unverified factors.
class TotpEnrolDialog : public QDialog
{
    Q_OBJECT

public:
    TotpEnrolDialog(const QByteArray &qrSvg, QWidget *parent = nullptr);

    AuthTextField *codeField() const { return m_code; }
    QLabel *qrLabel() const { return m_qr; }
    QPushButton *enableButton() const { return m_enable; }
    QPushButton *cancelButton() const { return m_cancel; }
    void setBusy(bool busy);

    // The QR code drawn on white at that size.
    static QImage renderQr(const QByteArray &svg, int size);

Q_SIGNALS:
    void enableRequested(const QString &code);

private:
    QLabel *m_qr = nullptr;
    AuthTextField *m_code = nullptr;
    QPushButton *m_enable = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace halvane
