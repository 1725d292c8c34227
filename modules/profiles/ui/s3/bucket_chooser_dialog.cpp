#include "profiles/ui/s3/bucket_chooser_dialog.h"

#include "profiles/ui/form_text_field.h"
#include "profiles/ui/s3/s3_connect_form_state.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

BucketChooserDialog::BucketChooserDialog(
    const QStringList &bucketNames, S3ConnectFormState &form, QWidget *parent)
    : QDialog(parent)
    , m_names(bucketNames)
    , m_form(form)
    , m_list(new QComboBox(this))
    , m_importAll(new QPushButton(QStringLiteral("Import all"), this))
{
    setWindowTitle(QStringLiteral("Select bucket"));
    fitConnectionDialogWidth(this, parent ? parent->window() : nullptr);
    m_list->addItems(bucketNames);
    m_list->setAccessibleName(QStringLiteral("Bucket"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_importAll);
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(connectionDialogHeading(windowTitle(), this));
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    connect(m_list, &QComboBox::activated, this, &BucketChooserDialog::choose);
    connect(m_importAll, &QPushButton::clicked, this, &BucketChooserDialog::importAllBuckets);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void BucketChooserDialog::choose(int index)
{
    if (index < 0 || index >= m_names.size())
        return;
    m_chosen = m_names.at(index);
    accept();
}

void BucketChooserDialog::importAllBuckets()
{
    m_importAll->setEnabled(false);
    QPointer<BucketChooserDialog> self(this);
    m_form.importAllBuckets(m_names).then(this, [self](int count) {
        if (!self)
            return;
        Q_EMIT self->imported(count);
        self->reject();
    });
}

} // namespace halvane
