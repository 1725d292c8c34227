#include "profiles/ui/list/connection_name_dialog.h"

#include "profiles/ui/form_text_field.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

ConnectionNameDialog::ConnectionNameDialog(
    const QString &title, const QString &name, const QStringList &buttons, QWidget *parent)
    : QDialog(parent)
    , m_name(new FormTextField(QStringLiteral("Name"), false, this))
{
    setWindowTitle(title);
    fitConnectionDialogWidth(this, parent ? parent->window() : nullptr);
    m_name->setText(name);
    m_name->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("Provide non-empty name");
        return std::nullopt;
    });
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (int i = 0; i < buttons.size(); ++i) {
        auto *button = new QPushButton(buttons.at(i), this);
        connect(button, &QPushButton::clicked, this, [this, i] { Q_EMIT buttonPressed(i); });
        row->addWidget(button);
        m_buttons << button;
    }
    if (!m_buttons.isEmpty())
        m_buttons.last()->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(connectionDialogHeading(windowTitle(), this));
    layout->addWidget(m_name);
    layout->addLayout(row);
}

QPushButton *ConnectionNameDialog::button(const QString &label) const
{
    for (QPushButton *button : m_buttons) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

QString ConnectionNameDialog::name() const
{
    return m_name->text();
}

bool ConnectionNameDialog::validate()
{
    return m_name->validate();
}

} // namespace halvane
