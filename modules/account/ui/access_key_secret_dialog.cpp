#include "account/ui/access_key_secret_dialog.h"

#include "account/ui/account_page_helpers.h"
#include "shell/ui/window/svg_icon.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

AccessKeySecretDialog::AccessKeySecretDialog(
    const HostedAccessKey &key, const QString &endpoint, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AccessKeySecretDialog"));
    setWindowTitle(QStringLiteral("Your S3 API key"));
    setMaximumWidth(560);
    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(svgTintedIcon(QStringLiteral(":/icons/account/key.svg")).pixmap(24, 24));
    auto *title = new QLabel(QStringLiteral("Your S3 API key"), this);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    header->addWidget(icon);
    header->addWidget(title, 1);
    column->addLayout(header);
    m_text = selectableLabel(textFor(key, endpoint), this, false);
    m_text->setObjectName(QStringLiteral("secretText"));
    column->addWidget(m_text);
    m_confirm = new QPushButton(QStringLiteral("Yes, I understand"), this);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        m_confirmed = true;
        accept();
    });
}

QString AccessKeySecretDialog::text() const
{
    return m_text->text();
}

QString AccessKeySecretDialog::textFor(const HostedAccessKey &key, const QString &endpoint)
{
    QString text = QStringLiteral("Key ID: ") + key.accessKeyId + QStringLiteral("\nSecret: ")
        + key.applicationKey.value_or(QString()) + QStringLiteral("\nEndpoint: ") + endpoint;
    if (key.bucketName)
        text += QStringLiteral("\nBucket name: ") + *key.bucketName;
    text += QStringLiteral("\n\nThese credentials will never be shown again.\n\nHave you stored them "
                           "safely?\n\nIf you lose them "
                           "you will need to generate new ones.");
    return text;
}

void AccessKeySecretDialog::reject()
{
    if (m_confirmed)
        QDialog::reject();
}

void AccessKeySecretDialog::closeEvent(QCloseEvent *event)
{
    if (!m_confirmed) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace halvane
