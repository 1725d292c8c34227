#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;

namespace halvane {

// One labelled single-line field of the connection forms, with its message line below. An
// obscured field is masked and gets a show/hide toggle; nothing typed into it ever leaves the
// widget except through text().
class FormTextField : public QWidget
{
    Q_OBJECT

public:
    FormTextField(const QString &label, bool obscured = false, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &text) { m_edit->setText(text); }
    QString label() const;

    // The field's check; runs on validate().
    void setValidator(std::function<std::optional<QString>(const QString &)> validator);
    // Shows the check's message (or hides the line); true when the field passes.
    bool validate();
    void setMessage(const std::optional<QString> &message);
    std::optional<QString> message() const;

    // An icon button at the end of the field, with its tooltip (also its accessible name).
    QAction *addTrailingAction(const QString &iconName, const QString &toolTip);

    bool isObscured() const;
    // Masked or shown; the toggle's icon follows.
    void setSecretShown(bool shown);
    QAction *secretToggle() const { return m_toggle; }

Q_SIGNALS:
    void textChanged(const QString &text);
    void secretToggled();

private:
    QLabel *m_label;
    QLineEdit *m_edit;
    QLabel *m_message;
    QAction *m_toggle = nullptr;
    std::function<std::optional<QString>(const QString &)> m_validator;
};

// Dialogs of the connection screens take 90 % of the window's width, at most 450 pixels.
void fitConnectionDialogWidth(QWidget *dialog, QWidget *window);
// The heading a connection dialog shows above its content (its window title).
QLabel *connectionDialogHeading(const QString &text, QWidget *parent);

} // namespace halvane
