#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;

namespace halvane {

class FormTextField;

// A one-field name dialog of the row menus ("Custom name", "Edit name"): an empty name gives
// "Provide non-empty name". Its buttons are given in order; each reports its index.
class ConnectionNameDialog : public QDialog
{
    Q_OBJECT

public:
    ConnectionNameDialog(
        const QString &title, const QString &name, const QStringList &buttons, QWidget *parent = nullptr);

    FormTextField *nameField() const { return m_name; }
    QPushButton *button(const QString &label) const;
    QString name() const;
    bool validate();

Q_SIGNALS:
    void buttonPressed(int index);

private:
    FormTextField *m_name;
    QList<QPushButton *> m_buttons;
};

} // namespace halvane
