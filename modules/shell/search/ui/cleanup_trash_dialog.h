#pragma once

#include <QDialog>
#include <QFuture>

class QLabel;
class QPushButton;

namespace halvane {

class BrowserController;

// "Are you sure?" before the trash clean-up. "Delete anyway" runs it; the dialog closes once
// the clean-up has ended, whatever its outcome.
class CleanupTrashDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CleanupTrashDialog(BrowserController *browser, QWidget *parent = nullptr);

    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString titleText() const;
    QString messageText() const;

private:
    BrowserController *m_browser;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_delete;
    QPushButton *m_cancel;
};

// Opens the dialog over the context's window.
CleanupTrashDialog *showCleanupTrashDialog(QWidget *context, BrowserController *browser);

// The whole trash listed, its versions and delete markers deleted, then the orphaned markers,
// under the loading overlay. Only once that work has ended does a toast tell its real outcome:
// "No files to delete", "Deleted N files", or "Failed: " and the failure. Gives whether it
// succeeded; the open trash page is reloaded in both cases.
QFuture<bool> cleanupTrashVersions(QWidget *context, BrowserController *browser);

} // namespace halvane
