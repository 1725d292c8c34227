/*
 * Shows the enrolment QR code and collects the code from the TOTP app. "Enable" checks the field
 * and emits enableRequested, but leaves the dialog open: the receiver calls setBusy() around its
 * request and closes the dialog when it is done. "Cancel" rejects at once.
 */
#include "account/ui/totp_enrol_dialog.h"

#include "core/resources/translation_loader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Used for both the label and the drawn image, so the code fits the label without being scaled or
// cut.
constexpr int kQrSize = 200;

} // namespace

TotpEnrolDialog::TotpEnrolDialog(const QByteArray &qrSvg, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TotpEnrolDialog"));
    setWindowTitle(QStringLiteral("Scan QR code using TOTP app"));
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Scan QR code using TOTP app"), this);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    column->addWidget(title);

    m_qr = new QLabel(this);
    m_qr->setObjectName(QStringLiteral("qrCode"));
    m_qr->setFixedSize(kQrSize, kQrSize);
    m_qr->setPixmap(QPixmap::fromImage(renderQr(qrSvg, kQrSize)));
    m_qr->setAccessibleName(QStringLiteral("QR code"));
    column->addWidget(m_qr, 0, Qt::AlignHCenter);

    m_code = new AuthTextField(
        QStringLiteral("totp"), QStringLiteral("6-digit code"), QStringLiteral("session"), false, this);
    m_code->setCheck([](const QString &text) -> std::optional<QString> {
        // Empty text is tested first to get its own message; otherwise it would fall under the
        // length rule. "12345" gets the 6-digit message, and no value means the text passed.
        if (text.isEmpty())
            return TranslationLoader::instance().translate(QStringLiteral("field_cannot_be_empty"));
        if (text.size() != 6)
            return QStringLiteral("6-digits are required");
        return std::nullopt;
    });
    column->addWidget(m_code);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_enable = new QPushButton(QStringLiteral("Enable"), this);
    m_enable->setObjectName(QStringLiteral("enableButton"));
    m_enable->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_enable);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_code->edit(), &QLineEdit::returnPressed, m_enable, &QPushButton::click);
    connect(m_enable, &QPushButton::clicked, this, [this] {
        if (m_code->validate({}))
            Q_EMIT enableRequested(m_code->text());
    });
}

void TotpEnrolDialog::setBusy(bool busy)
{
    // click() does nothing on a disabled button, so Return in the code field is held back as well.
    // "Cancel" stays usable during a request.
    m_enable->setEnabled(!busy);
}

QImage TotpEnrolDialog::renderQr(const QByteArray &svg, int size)
{
    // A new QImage has undefined pixels, so it must be filled before drawing. SVG data that cannot
    // be read draws nothing and leaves a plain white square.
    QImage image(size, size, QImage::Format_RGB32);
    // White behind the code in every theme, so that cameras and scanners read it.
    image.fill(Qt::white);
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

} // namespace halvane
