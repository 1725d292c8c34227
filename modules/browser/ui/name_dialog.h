#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace halvane {

class BrowserController;

// Asks for the name of a new folder or of a renamed entry. Submitting runs the controller's
// name-dialog submit; a failure (already toasted) keeps the dialog open, success closes it with
// the new entry as createdEntry().
class NameDialog : public QDialog
{
    Q_OBJECT

public:
    // Without an entry: a new folder (isFolder) or an empty file under parentKey.
    NameDialog(BrowserController &controller, StorageProfile profile, FileEntryPtr entry, bool isFolder,
        QString parentKey, QWidget *parent = nullptr);

    FileEntryPtr createdEntry() const { return m_result; }
    bool isSubmitting() const { return m_submitting; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *submitButton() const { return m_submit; }

    static QString titleFor(bool renaming, bool isFolder);
    // The folder a new file goes into (its plain path names the file); the root when unset.
    void setParentFolder(FileEntryPtr folder) { m_parentFolder = std::move(folder); }

Q_SIGNALS:
    void submitFinished(bool succeeded);

private:
    void submit();

    BrowserController &m_controller;
    StorageProfile m_profile;
    FileEntryPtr m_entry;
    QString m_parentKey;
    FileEntryPtr m_parentFolder;
    bool m_isFolder;
    QLineEdit *m_name;
    QPushButton *m_submit;
    FileEntryPtr m_result;
    bool m_submitting = false;
};

} // namespace halvane
