#pragma once

#include "account/ui/auth_page_layout.h"

#include <QDialog>
#include <QIcon>
#include <QMap>

class QLabel;
class QPushButton;

namespace halvane {

// A dialog of the account section with one field: the title (with an optional icon), an
// optional text above the field, and the cancel and confirm buttons. The confirm button
// validates the field, saves it under its name and reports it; the section closes the dialog
// when the operation is done and leaves it open after a failure.
class AccountFieldDialog : public QDialog
{
    Q_OBJECT

public:
    struct Spec
    {
        QString title;
        QString message;
        QIcon icon;
        QString fieldName;
        QString fieldLabel;
        QString fieldIcon;
        bool password = false;
        QString confirmLabel;
        AuthTextField::Check check;
    };

    explicit AccountFieldDialog(const Spec &spec, QWidget *parent = nullptr);

    AuthTextField *field() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString titleText() const;
    QString messageText() const;
    const QMap<QString, QString> &values() const { return m_values; }
    // While an operation runs the buttons are off.
    void setBusy(bool busy);

Q_SIGNALS:
    void submitted(const QString &value);

private:
    QString m_name;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    AuthTextField *m_field = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    QMap<QString, QString> m_values;
};

} // namespace halvane
