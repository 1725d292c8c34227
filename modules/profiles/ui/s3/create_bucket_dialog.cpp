/*
 * Asks for a bucket name and has the connect form's state create the bucket. The text is kept in
 * the state under "bucketNameToCreate" on every change, so a reopened dialog starts with what was
 * typed before. The dialog holds only a reference to the state, which must outlive it.
 */
#include "profiles/ui/s3/create_bucket_dialog.h"

#include "profiles/ui/form_text_field.h"
#include "profiles/ui/s3/s3_connect_form_state.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

CreateBucketDialog::CreateBucketDialog(S3ConnectFormState &form, QWidget *parent)
    : QDialog(parent)
    , m_form(form)
    , m_name(new FormTextField(QStringLiteral("Bucket name"), false, this))
{
    setWindowTitle(QStringLiteral("Create new bucket"));
    fitConnectionDialogWidth(this, parent ? parent->window() : nullptr);
    const std::optional<QString> typed = form.value(QStringLiteral("bucketNameToCreate"));
    // Filled before textChanged is connected, so the restored text isn't written back to the form.
    if (typed && !typed->isEmpty())
        m_name->setText(*typed);
    m_name->setValidator([](const QString &text) -> std::optional<QString> {
        // The empty case comes first to get its own message: "" is reported as empty, "ab" as too
        // short, and "abc" passes.
        if (text.isEmpty())
            return fieldCannotBeEmptyText();
        if (text.size() < 3)
            return QStringLiteral("Minimum 3 characters required");
        return std::nullopt;
    });
    connect(m_name, &FormTextField::textChanged, this,
        [this](const QString &text) { m_form.setValue(QStringLiteral("bucketNameToCreate"), text); });
    auto *resetButton = new QPushButton(QStringLiteral("Reset"), this);
    auto *create = new QPushButton(QStringLiteral("Create"), this);
    create->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(resetButton);
    buttons->addWidget(create);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(connectionDialogHeading(windowTitle(), this));
    layout->addWidget(m_name);
    layout->addLayout(buttons);
    connect(resetButton, &QPushButton::clicked, this, &CreateBucketDialog::reset);
    connect(create, &QPushButton::clicked, this, &CreateBucketDialog::createBucket);
    connect(m_name->edit(), &QLineEdit::returnPressed, this, &CreateBucketDialog::createBucket);
}

void CreateBucketDialog::reset()
{
    // Clearing the field can store an empty text through textChanged. The value is therefore
    // removed afterwards; in the other order the empty text would remain.
    m_name->setText(QString());
    m_form.setValue(QStringLiteral("bucketNameToCreate"), std::nullopt);
}

void CreateBucketDialog::createBucket()
{
    if (!m_name->validate())
        return;
    // The form's createBucket() takes no name, so the value has to be stored before the call.
    m_form.setValue(QStringLiteral("bucketNameToCreate"), m_name->text());
    QPointer<CreateBucketDialog> self(this);
    // A result of false leaves the dialog open with its text, ready for another try.
    m_form.createBucket().then(this, [self](bool created) {
        if (self && created)
            self->accept();
    });
}

} // namespace halvane
