#include "browser/ui/name_dialog.h"

#include "browser/browser_controller.h"
#include "core/util/when_finished.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

QString NameDialog::titleFor(bool renaming, bool isFolder)
{
    return (renaming ? QStringLiteral("Rename") : QStringLiteral("Create")) + QLatin1Char(' ')
        + (isFolder ? QStringLiteral("folder") : QStringLiteral("file"));
}

NameDialog::NameDialog(BrowserController &controller, StorageProfile profile, FileEntryPtr entry, bool isFolder,
    QString parentKey, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_profile(std::move(profile))
    , m_entry(std::move(entry))
    , m_parentKey(std::move(parentKey))
    , m_isFolder(isFolder)
    , m_name(new QLineEdit(this))
{
    const QString title = titleFor(m_entry != nullptr, isFolder);
    setWindowTitle(title);
    setMinimumWidth(360);
    m_name->setAccessibleName(QStringLiteral("New name"));
    if (m_entry)
        m_name->setText(m_entry->displayName());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("New name"), m_name);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_submit = buttons->addButton(title.section(QLatin1Char(' '), 0, 0), QDialogButtonBox::AcceptRole);
    // Enter in the field presses the default button: the field's done action submits.
    m_submit->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &NameDialog::submit);
    m_name->setFocus();
}

void NameDialog::submit()
{
    if (m_submitting)
        return;
    m_submitting = true;
    m_submit->setEnabled(false);
    const QFuture<FileEntryPtr> submitted = !m_entry && !m_isFolder
        ? m_controller.createEmptyFile(m_name->text(), m_parentFolder)
        : m_controller.submitNameDialog(m_profile, m_entry, m_parentKey, m_name->text());
    // The dialog may close (its page navigated away) before the submit ends.
    whenFinished(submitted, this, [this](const FileEntryPtr &entry) {
        m_submitting = false;
        m_submit->setEnabled(true);
        Q_EMIT submitFinished(entry != nullptr);
        if (entry) {
            m_result = entry;
            accept();
        }
    });
}

} // namespace halvane
