#pragma once

#include "profiles/storage_profile.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace halvane {

// "Confirm deletion" of the selected entries: "Cancel" and "Delete", and "Hard delete" on the left
// for S3 profiles that may keep versions.
class DeleteConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Choice { cancelled, remove, hardDelete };

    DeleteConfirmDialog(const StorageProfile &profile, qsizetype entryCount, QWidget *parent = nullptr);

    Choice choice() const { return m_choice; }
    QLabel *messageLabel() const { return m_message; }
    // Null when the profile offers no hard delete.
    QPushButton *hardDeleteButton() const { return m_hardDelete; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    Choice m_choice = Choice::cancelled;
    QLabel *m_message;
    QPushButton *m_hardDelete = nullptr;
    QPushButton *m_delete;
    QPushButton *m_cancel = nullptr;
};

} // namespace halvane
