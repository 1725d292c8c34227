#include "profiles/ui/form_text_field.h"

#include "profiles/ui/connection_icons.h"
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace halvane {

FormTextField::FormTextField(const QString &label, bool obscured, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_edit(new QLineEdit(this))
    , m_message(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(m_message);
    m_label->setBuddy(m_edit);
    m_edit->setAccessibleName(label);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #e5484d;"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    connect(m_edit, &QLineEdit::textChanged, this, &FormTextField::textChanged);
    if (obscured) {
        m_edit->setEchoMode(QLineEdit::Password);
        // Masked fields must not hand their text to other programs through the clipboard menu's
        // history or input-method prediction.
        m_edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
        m_toggle = m_edit->addAction(connectionIcon(QStringLiteral("eye")), QLineEdit::TrailingPosition);
        m_toggle->setToolTip(QStringLiteral("Show"));
        connect(m_toggle, &QAction::triggered, this, &FormTextField::secretToggled);
    }
}

QString FormTextField::label() const
{
    return m_label->text();
}

void FormTextField::setValidator(std::function<std::optional<QString>(const QString &)> validator)
{
    m_validator = std::move(validator);
}

bool FormTextField::validate()
{
    const std::optional<QString> message = m_validator ? m_validator(text()) : std::nullopt;
    setMessage(message);
    return !message;
}

void FormTextField::setMessage(const std::optional<QString> &message)
{
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
}

std::optional<QString> FormTextField::message() const
{
    if (m_message->isHidden())
        return std::nullopt;
    return m_message->text();
}

QAction *FormTextField::addTrailingAction(const QString &iconName, const QString &toolTip)
{
    QAction *action = m_edit->addAction(connectionIcon(iconName), QLineEdit::TrailingPosition);
    action->setToolTip(toolTip);
    action->setText(toolTip);
    return action;
}

bool FormTextField::isObscured() const
{
    return m_edit->echoMode() == QLineEdit::Password;
}

void FormTextField::setSecretShown(bool shown)
{
    if (!m_toggle)
        return;
    m_edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    m_toggle->setIcon(connectionIcon(shown ? QStringLiteral("eye-off") : QStringLiteral("eye")));
    m_toggle->setToolTip(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

QLabel *connectionDialogHeading(const QString &text, QWidget *parent)
{
    auto *heading = new QLabel(text, parent);
    QFont font = heading->font();
    font.setPixelSize(18);
    heading->setFont(font);
    heading->setWordWrap(true);
    return heading;
}

void fitConnectionDialogWidth(QWidget *dialog, QWidget *window)
{
    const int available = window ? window->width() : 800;
    dialog->setFixedWidth(std::min(450, int(available * 0.9)));
}

} // namespace halvane
