/*
 * Edits the region held by the connect form's state under the key "region". Each change of the
 * text is stored at once, so closing the dialog without "Save" doesn't take back what was typed.
 * "Save" stores a text that isn't empty once more and closes the dialog.
 */
#include "profiles/ui/s3/custom_region_dialog.h"

#include "core/logging/logger.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/s3/s3_connect_form_state.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

CustomRegionDialog::CustomRegionDialog(S3ConnectFormState &form, QWidget *parent)
    : QDialog(parent)
    , m_form(form)
    , m_region(new FormTextField(QStringLiteral("Region"), false, this))
{
    setWindowTitle(QStringLiteral("Set custom region"));
    fitConnectionDialogWidth(this, parent ? parent->window() : nullptr);
    // The profile being edited gives the starting text, and a region typed earlier replaces it.
    // With "eu-west-1" in the input and "us-east-1" typed, the field starts with "us-east-1".
    QString start = form.input() ? form.input()->region.value_or(QString()) : QString();
    const std::optional<QString> typed = form.value(QStringLiteral("region"));
    if (typed && !typed->isEmpty())
        start = *typed;
    // Set before the connection below, so a region taken from the input isn't stored just by
    // opening the dialog.
    m_region->setText(start);
    connect(m_region, &FormTextField::textChanged, this,
        [this](const QString &text) { m_form.setValue(QStringLiteral("region"), text); });
    auto *resetButton = new QPushButton(QStringLiteral("Reset"), this);
    auto *save = new QPushButton(QStringLiteral("Save"), this);
    save->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(resetButton);
    buttons->addWidget(save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(connectionDialogHeading(windowTitle(), this));
    layout->addWidget(m_region);
    layout->addLayout(buttons);
    connect(resetButton, &QPushButton::clicked, this, &CustomRegionDialog::reset);
    connect(save, &QPushButton::clicked, this, &CustomRegionDialog::saveCustomRegion);
    connect(m_region->edit(), &QLineEdit::returnPressed, this, &CustomRegionDialog::saveCustomRegion);
}

void CustomRegionDialog::reset()
{
    // The field is cleared first, because its textChanged can store an empty text; the second step
    // then removes the value altogether.
    m_region->setText(QString());
    m_form.setValue(QStringLiteral("region"), std::nullopt);
}

void CustomRegionDialog::saveCustomRegion()
{
    try {
        // The field has no check; saving writes its text like every change does.
        if (!m_region->text().isEmpty())
            m_form.setValue(QStringLiteral("region"), m_region->text());
        accept();
    } catch (const std::exception &error) {
        // An exception skips accept(), so the dialog stays open. The user gets a general text and
        // the log gets the details.
        m_form.host().errorToast(QStringLiteral("Unexpected error occurred"));
        Logger::get(QLatin1String(kInstanceLoggerName))
            .warning(QStringLiteral("Region change error: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace halvane
