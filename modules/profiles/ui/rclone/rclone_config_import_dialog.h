#pragma once

#include "profiles/ui/connection_screen_host.h"

#include <QDialog>
#include <QFuture>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace halvane {

// "Rclone .ini or .json config": pasted rclone configuration becomes remotes; the import's error
// is shown under the text, which stays as typed.
class RcloneConfigImportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RcloneConfigImportDialog(
        ConnectionScreenHost host = ConnectionScreenHost::instance(), QWidget *parent = nullptr);

    QPlainTextEdit *textField() const { return m_text; }
    QString errorText() const;
    QPushButton *addButton() const { return m_add; }

    // "Add".
    QFuture<void> addPastedRcloneConfig();

private:
    void setError(const QString &text);

    ConnectionScreenHost m_host;
    QPlainTextEdit *m_text;
    QLabel *m_error;
    QPushButton *m_add;
};

} // namespace halvane
