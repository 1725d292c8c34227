#include "account/ui/account_field_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

AccountFieldDialog::AccountFieldDialog(const Spec &spec, QWidget *parent)
    : QDialog(parent)
    , m_name(spec.fieldName)
{
    setObjectName(QStringLiteral("AccountFieldDialog"));
    setWindowTitle(spec.title);
    // A fixed width lets the wrapped text take the height it needs.
    setFixedWidth(440);
    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    if (!spec.icon.isNull()) {
        auto *icon = new QLabel(this);
        icon->setPixmap(spec.icon.pixmap(24, 24));
        header->addWidget(icon);
    }
    m_title = new QLabel(spec.title, this);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    m_title->setFont(font);
    header->addWidget(m_title, 1);
    column->addLayout(header);
    m_message = new QLabel(spec.message, this);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(400);
    m_message->setVisible(!spec.message.isEmpty());
    column->addWidget(m_message);

    m_field = new AuthTextField(spec.fieldName, spec.fieldLabel, spec.fieldIcon, spec.password, this);
    m_field->setCheck(spec.check);
    column->addWidget(m_field);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm = new QPushButton(spec.confirmLabel, this);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the field ends the input and submits.
    connect(m_field->edit(), &QLineEdit::returnPressed, m_confirm, &QPushButton::click);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!m_field->validate({}))
            return;
        m_values.insert(m_name, m_field->text());
        Q_EMIT submitted(m_field->text());
    });
}

QString AccountFieldDialog::titleText() const
{
    return m_title->text();
}

QString AccountFieldDialog::messageText() const
{
    return m_message->text();
}

void AccountFieldDialog::setBusy(bool busy)
{
    m_confirm->setEnabled(!busy);
    m_field->edit()->setReadOnly(busy);
}

} // namespace halvane
