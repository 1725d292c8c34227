/*
 * Builds the page that makes one link for a selection and keeps its widgets in step with the
 * hosted share controller. The controller holds the state: the entries, the expiry switch and
 * date, the last link, and whether a link is being made. Widget signals write into it, its changed
 * signal runs refresh, and refresh redraws the page from it. submit starts the creation and ends
 * in a copied link or a failure toast.
 */
#include "sharing/ui/hosted_share_page.h"

#include "core/logging/logger.h"
#include "sharing/share_controllers.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_services.h"
#include "sharing/ui/share_sheet_parts.h"
#include "sharing/ui/share_ui_actions.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/page_app_bar.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Shared by the missing-profile check and the failed future, so both show and log the same text.
void reportCreateFailure(const std::exception &error)
{
    const QString text = sharingErrorText(error);
    ToastOptions options;
    options.durationMs = 10000;
    showToast(text, options);
    Logger::get(QString::fromLatin1(kInstanceLoggerName))
        .info(QStringLiteral("Failed to create link: ") + text);
}

} // namespace

HostedSharePage::HostedSharePage(SharingServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *appBar = new PageAppBar(QString(), PageAppBar::Leading::back, this);
    m_title = appBar->titleLabel();
    layout->addWidget(appBar);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    m_expiry = new QCheckBox(QStringLiteral("Link expiration"), this);
    body->addWidget(m_expiry);
    const QDateTime now = QDateTime::currentDateTime();
    m_validUntil = makeValidUntilField(now.addDays(14), now.addYears(1), this);
    body->addWidget(m_validUntil);
    body->addStretch();
    layout->addLayout(body, 1);
    m_bar = new ShareSheetBottomBar(this);
    m_copy = new QPushButton(QStringLiteral("Copy to clipboard"), this);
    m_create = new QPushButton(QStringLiteral("Create"), this);
    m_create->setDefault(true);
    m_bar->buttons()->addWidget(m_copy);
    m_bar->buttons()->addStretch();
    m_bar->buttons()->addWidget(m_create);
    layout->addWidget(m_bar);

    auto *controller = m_services.hostedShare();
    // A date the controller already holds wins over the 14-day default. This happens before the
    // connections below, so seeding the field is not written back into the controller.
    if (!controller->expiresAt())
        controller->setExpiresAt(m_validUntil->dateTime());
    else
        m_validUntil->setDateTime(*controller->expiresAt());
    connect(m_expiry, &QCheckBox::toggled, controller, &HostedShareController::setExpiryEnabled);
    connect(m_validUntil, &QDateTimeEdit::dateTimeChanged, controller,
        [controller](const QDateTime &at) { controller->setExpiresAt(at); });
    // The link is read at click time, so after a "Recreate" the new link is copied. Without a link
    // the click does nothing.
    connect(m_copy, &QPushButton::clicked, this, [controller] {
        if (controller->link())
            copyShareLink(*controller->link());
    });
    connect(m_create, &QPushButton::clicked, this, &HostedSharePage::submit);
    connect(controller, &HostedShareController::changed, this, &HostedSharePage::refresh);
    // The signals report only later changes, so the first state has to be drawn here.
    refresh();
}

void HostedSharePage::refresh()
{
    auto *controller = m_services.hostedShare();
    m_title->setText(QStringLiteral("Files (%1)").arg(controller->entries().size()));
    // setChecked emits toggled only when the state differs, so the path from controller to switch
    // and back to the controller comes to rest.
    m_expiry->setChecked(controller->expiryEnabled());
    m_validUntil->setVisible(controller->expiryEnabled());
    m_copy->setVisible(controller->link().has_value());
    m_create->setText(controller->link() ? QStringLiteral("Recreate") : QStringLiteral("Create"));
    // One press makes one link: the button waits for the link being made.
    m_create->setEnabled(!controller->busy());
    m_bar->setBusy(controller->busy());
}

void HostedSharePage::submit()
{
    auto *controller = m_services.hostedShare();
    const auto profile = m_services.currentProfile();
    if (!profile) {
        reportCreateFailure(SharingError(QStringLiteral("No storage profile is selected")));
        return;
    }
    // The button is disabled while busy, but submit is public and can be called without it.
    if (controller->busy())
        return;
    // With the page as context, both handlers run in its thread and are not called once it is
    // destroyed. A failed creation skips the first handler and goes to onFailed.
    controller->create(*profile)
        .then(this,
            [](const QString &link) {
                copyShareLink(link, QStringLiteral("Link generated and copied to your clipboard"));
            })
        .onFailed(this, [](const std::exception &error) { reportCreateFailure(error); });
}

} // namespace halvane
