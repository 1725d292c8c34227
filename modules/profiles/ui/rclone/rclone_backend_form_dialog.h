#pragma once

#include "profiles/rclone_backends/rclone_backend_option_table.h"
#include "profiles/ui/connection_screen_host.h"

#include <QDialog>
#include <QFuture>
#include <QList>
#include <QMap>

#include <optional>

class QLabel;
class QPushButton;

namespace halvane {

class FormTextField;

// The connect form of one rclone back end: its fields in table order, password fields masked
// with a show toggle, and "Connect", which creates the remote and makes it the current profile.
// What is typed is never logged; a failed creation keeps the dialog open with the values.
class RcloneBackendFormDialog : public QDialog
{
    Q_OBJECT

public:
    // The type must have a form in RcloneBackendOptionTable.
    explicit RcloneBackendFormDialog(const QString &type,
        ConnectionScreenHost host = ConnectionScreenHost::instance(), QWidget *parent = nullptr);
    // A form of the given fields for the type.
    RcloneBackendFormDialog(const QString &type, const QList<RcloneBackendField> &fields,
        ConnectionScreenHost host, QWidget *parent = nullptr);

    QString type() const { return m_type; }
    const QList<FormTextField *> &fields() const { return m_fields; }
    FormTextField *field(const QString &parameter) const;
    QPushButton *connectButton() const { return m_connect; }
    QString failureText() const;

    // The parameter values as the form holds them; absent for a field never filled in.
    QMap<QString, std::optional<QString>> formValues() const { return m_values; }
    // Saves every field and runs the checks; the focus goes to the first failing field.
    bool validateBackendForm();
    // "Connect": gives the new remote's name, or none when nothing was made.
    QFuture<std::optional<QString>> connectRcloneBackendFromForm();

private:
    QString m_type;
    QList<RcloneBackendField> m_definitions;
    ConnectionScreenHost m_host;
    QList<FormTextField *> m_fields;
    QMap<QString, std::optional<QString>> m_values;
    QLabel *m_failure;
    QPushButton *m_connect;
};

} // namespace halvane
