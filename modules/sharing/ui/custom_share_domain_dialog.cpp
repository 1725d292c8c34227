/*
 * Edits the custom domain on the dialog's own copy of a profile. m_value follows the text field
 * and is what save() hands to saveCustomDomain, with none and an empty string kept apart. A
 * successful save emits the stored profile and closes the dialog; a failed one leaves it open for
 * another try.
 */
#include "sharing/ui/custom_share_domain_dialog.h"

#include "core/logging/logger.h"
#include "profiles/custom_domain.h"
#include "profiles/profile_controller.h"
#include "shell/ui/feedback/toasts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

CustomShareDomainDialog::CustomShareDomainDialog(
    StorageProfile profile, ProfileController *profiles, QWidget *parent)
    : QDialog(parent)
    , m_profile(std::move(profile))
    , m_profiles(profiles)
{
    setWindowTitle(QStringLiteral("Set custom domain"));
    setMinimumWidth(400);
    setMaximumWidth(450);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Set custom domain"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    layout->addWidget(title);
    auto *text = new QLabel(
        QStringLiteral("Shared links will use this domain instead of configured endpoint"), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("files.example.com"));
    m_field->setAccessibleName(QStringLiteral("Custom domain"));
    // The field is filled before textChanged is connected, so m_value has to be set by hand. A
    // stored but empty domain leaves m_value as none.
    if (m_profile.customDomain && !m_profile.customDomain->isEmpty()) {
        m_field->setText(*m_profile.customDomain);
        m_value = *m_profile.customDomain;
    }
    layout->addWidget(m_field);
    auto *buttons = new QHBoxLayout;
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    buttons->addWidget(m_reset);
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &typed) { m_value = typed; });
    // clear() comes first because its textChanged signal writes an empty string into m_value,
    // which reset() then turns into none. In the other order "files.example.com" would end as an
    // empty string.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_field->clear();
        m_value.reset();
    });
    connect(m_save, &QPushButton::clicked, this, &CustomShareDomainDialog::save);
}

void CustomShareDomainDialog::save()
{
    if (!m_profiles) {
        showErrorToast(QStringLiteral("Unexpected error occurred"));
        return;
    }
    // One save runs at a time. The button comes back only on failure, since success closes the
    // dialog.
    m_save->setEnabled(false);
    // With the dialog as context, the continuations run on its thread and are not called once it
    // is destroyed.
    saveCustomDomain(*m_profiles, m_profile, m_value)
        .then(this,
            [this](const StorageProfile &stored) {
                Q_EMIT saved(stored);
                accept();
            })
        .onFailed(this, [this](const std::exception &error) {
            m_save->setEnabled(true);
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .warning(QStringLiteral("customDomain change error: ") + QString::fromUtf8(error.what()));
            showErrorToast(QStringLiteral("Unexpected error occurred"));
        });
}

} // namespace halvane
