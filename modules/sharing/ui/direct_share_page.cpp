/*
 * Shows the options for a direct link to the chosen entries and starts its creation, removal or
 * CORS setup. The state lives in the ShareLinkController: switches write to it, its changed signal
 * calls refresh(), and refresh() writes the state back to the widgets with the switches' signals
 * blocked. The current profile is asked for again at each step, because the back end decides which
 * options are shown. A finished link goes to the clipboard, by way of a confirmation when it
 * carries the bucket's key.
 */
#include "sharing/ui/direct_share_page.h"

#include "core/logging/logger.h"
#include "core/util/text_helpers.h"
#include "profiles/profile_controller.h"
#include "sharing/direct_share_link.h"
#include "sharing/share_controllers.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_services.h"
#include "sharing/ui/custom_share_domain_dialog.h"
#include "sharing/ui/share_sheet_parts.h"
#include "sharing/ui/share_ui_actions.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/page_app_bar.h"
#include "shell/ui/window/svg_icon.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

const QColor kOrange(0xf5, 0x9e, 0x0b);

// Makes a wrapping label at 90 percent of its default font size, so a 10 point font gives 9
// points.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

// The text goes through sharingErrorText once, before both uses, so the toast and the log get the
// same redacted wording. The toast stays for ten seconds.
void reportCreateFailure(const std::exception &error)
{
    const QString text = sharingErrorText(error);
    ToastOptions options;
    options.durationMs = 10000;
    showErrorToast(text, options);
    Logger::get(QString::fromLatin1(kInstanceLoggerName))
        .info(QStringLiteral("Failed to create link: ") + text);
}

} // namespace

DirectSharePage::DirectSharePage(SharingServices &services, QWidget *parent)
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
    // This range is provisional: the end of the constructor sets the maximum and the value again
    // to suit the back end.
    m_validUntil
        = makeValidUntilField(QDateTime::currentDateTime(), QDateTime::currentDateTime().addYears(1), this);
    body->addWidget(m_validUntil);
    m_s3Note
        = note(QStringLiteral("Due to limitation of the S3 protocol maximum share time is 7 days."), this);
    m_backendNote = note(QStringLiteral("has an effect only if supported by the back-end"), this);
    m_unsignedWarning = note(QStringLiteral("Please be aware that unsigned URLs do not expire."), this);
    m_unsignedWarning->setStyleSheet(QStringLiteral("color: #f59e0b;"));
    body->addWidget(m_s3Note);
    body->addWidget(m_backendNote);
    body->addWidget(m_unsignedWarning);
    body->addWidget(divider(this));
    m_presigned = new QCheckBox(QStringLiteral("Presigned URL"), this);
    m_remove = new QCheckBox(QStringLiteral("Remove link"), this);
    body->addWidget(m_presigned);
    body->addWidget(m_remove);
    m_presignedNote = note(
        QStringLiteral(
            "(Optional) Creates direct resource link. Encrypted files will be presented as binary data."),
        this);
    m_removeNote = note(QStringLiteral("has an effect only if supported by the back-end"), this);
    body->addWidget(m_presignedNote);
    body->addWidget(m_removeNote);
    // The unsigned switch, its note and the domain button share one parent widget, so refresh()
    // shows or hides them with a single call.
    m_unsignedGroup = new QWidget(this);
    auto *group = new QVBoxLayout(m_unsignedGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->addWidget(divider(m_unsignedGroup));
    m_unsigned = new QCheckBox(QStringLiteral("Unsigned URL"), m_unsignedGroup);
    group->addWidget(m_unsigned);
    group->addWidget(
        note(QStringLiteral("(Optional) Direct resource link (no signature). Suitable for public buckets."),
            m_unsignedGroup));
    group->addWidget(divider(m_unsignedGroup));
    m_domain = new QPushButton(QStringLiteral("Use custom domain"), m_unsignedGroup);
    group->addWidget(m_domain, 0, Qt::AlignLeft);
    body->addWidget(m_unsignedGroup);
    m_domainText = note(QString(), this);
    body->addWidget(m_domainText);
    body->addStretch();
    layout->addLayout(body, 1);

    m_bar = new ShareSheetBottomBar(this);
    m_copy = new QPushButton(QStringLiteral("Copy to clipboard"), this);
    m_cors = new QPushButton(svgIcon(QStringLiteral("warning"), kOrange), QStringLiteral("CORS setup"), this);
    m_create = new QPushButton(QStringLiteral("Create"), this);
    m_create->setDefault(true);
    m_bar->buttons()->addWidget(m_copy);
    m_bar->buttons()->addWidget(m_cors);
    m_bar->buttons()->addStretch();
    m_bar->buttons()->addWidget(m_create);
    layout->addWidget(m_bar);

    auto *controller = m_services.directShare();
    // On an S3 back end refresh() keeps this box checked and disabled, so a toggle there is not
    // passed on. The controller's own flag stays as it was and counts again for a profile on
    // another back end.
    connect(m_expiry, &QCheckBox::toggled, controller, [this, controller](bool on) {
        const auto profile = m_services.currentProfile();
        if (!profile || !isS3Backend(*profile))
            controller->setExpiryEnabled(on);
    });
    connect(m_presigned, &QCheckBox::toggled, controller, &ShareLinkController::setPresignedUrl);
    connect(m_unsigned, &QCheckBox::toggled, controller, &ShareLinkController::setUnsignedUrl);
    connect(m_remove, &QCheckBox::toggled, controller, &ShareLinkController::setRemoveLink);
    connect(m_validUntil, &QDateTimeEdit::dateTimeChanged, controller,
        [controller](const QDateTime &at) { controller->setExpiresAt(at); });
    connect(m_copy, &QPushButton::clicked, this, &DirectSharePage::copyLink);
    connect(m_cors, &QPushButton::clicked, this, &DirectSharePage::setUpCors);
    connect(m_create, &QPushButton::clicked, this, &DirectSharePage::submit);
    // The profile is read at the click, so the dialog starts from the domain current at that
    // moment. It opens without blocking and deletes itself when closed.
    connect(m_domain, &QPushButton::clicked, this, [this] {
        const auto profile = m_services.currentProfile();
        if (!profile)
            return;
        auto *dialog = new CustomShareDomainDialog(*profile, ProfileController::appController(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    connect(controller, &ShareLinkController::changed, this, &DirectSharePage::refresh);
    connect(controller, &ShareLinkController::corsProbeFailed, this, [this] {
        ConfirmDialogOptions options;
        options.cancelLabel = std::nullopt;
        options.icon = svgIcon(QStringLiteral("warning"), kOrange);
        auto *dialog = new ConfirmDialog(QStringLiteral("OK"),
            QStringLiteral("Your bucket doesn't seem to support CORS or our test request has failed.\n"
                           "Please try setting up CORS by using an orange button below."),
            QStringLiteral("CORS setup required"), options, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });

    // The S3 back ends' longest link is the default.
    const auto profile = m_services.currentProfile();
    const bool s3 = profile && isS3Backend(*profile);
    const QDateTime now = QDateTime::currentDateTime();
    // The maximum is set before the value because the field clamps its value to the range. S3 uses
    // the longest allowed time for both; other back ends allow a year and start at one day.
    m_validUntil->setMaximumDateTime(s3 ? now.addSecs(kMaxShareExpirySeconds) : now.addYears(1));
    m_validUntil->setDateTime(s3 ? now.addSecs(kMaxShareExpirySeconds) : now.addDays(1));
    // The value is handed over explicitly because dateTimeChanged fires only on a change, and the
    // controller belongs to the services and may still hold a time from an earlier page.
    controller->setExpiresAt(m_validUntil->dateTime());
    refresh();
}

// Derives every visible state afresh from the controller and the current profile, so it can be
// called at any time and in any order with other updates. Without a profile nearly all options are
// hidden and the create button is disabled.
void DirectSharePage::refresh()
{
    auto *controller = m_services.directShare();
    const auto profile = m_services.currentProfile();
    const int count = int(controller->entries().size());
    m_title->setText(QStringLiteral("Files (%1)").arg(count));
    const bool hasProfile = profile.has_value();
    const bool s3 = hasProfile && isS3Backend(*profile);
    const bool rclone = hasProfile && profile->rcloneRemoteName.has_value();
    // The unsigned option is offered only for a profile with neither an rclone remote nor a
    // managed user id.
    const bool plainS3 = hasProfile && !rclone && !profile->managedUserId;
    const bool one = count == 1;
    const bool unsignedOn = controller->unsignedUrl();
    // S3 links count as expiring whatever the controller's flag says.
    const bool expiryOn = s3 || controller->expiryEnabled();

    // setChecked would otherwise emit toggled, which calls the controller's setters and could lead
    // back into refresh() through changed. The blockers last until the end of the method.
    const QSignalBlocker b1(m_expiry), b2(m_presigned), b3(m_unsigned), b4(m_remove);
    // An unsigned link has no expiry, so the switch, the date field and their notes give way to
    // the warning.
    m_expiry->setVisible(hasProfile && !unsignedOn);
    m_expiry->setChecked(expiryOn);
    m_expiry->setEnabled(!s3);
    m_validUntil->setVisible(hasProfile && expiryOn && !unsignedOn);
    m_s3Note->setVisible(hasProfile && !unsignedOn && s3);
    m_backendNote->setVisible(hasProfile && !unsignedOn && !s3 && expiryOn);
    m_unsignedWarning->setVisible(hasProfile && unsignedOn);
    // The switch is shown for up to one entry, its note for exactly one. With no entries the
    // switch stands alone, with one both appear, and with two both are hidden.
    m_presigned->setVisible(hasProfile && !rclone && count <= 1);
    m_presigned->setChecked(controller->presignedUrl());
    m_remove->setVisible(rclone);
    m_remove->setChecked(controller->removeLink());
    m_presignedNote->setVisible(hasProfile && !rclone && one);
    m_removeNote->setVisible(rclone && controller->removeLink());
    m_unsignedGroup->setVisible(plainS3 && one);
    m_unsigned->setChecked(unsignedOn);
    const bool domain = one && hasProfile && profile->customDomain && !profile->customDomain->isEmpty();
    m_domainText->setVisible(domain);
    if (domain)
        m_domainText->setText(*profile->customDomain);

    m_copy->setVisible(controller->link().has_value());
    m_cors->setVisible(controller->corsSetupNeeded());
    // Removal takes precedence: with the remove switch on, the button says "Remove" even when a
    // link already exists. Otherwise an existing link gives "Recreate".
    m_create->setText(controller->removeLink() ? QStringLiteral("Remove")
            : controller->link()               ? QStringLiteral("Recreate")
                                               : QStringLiteral("Create"));
    // One press makes one link: the button waits for the link being made.
    m_create->setEnabled(hasProfile && !controller->busy());
    m_bar->setBusy(controller->busy());
}

void DirectSharePage::copyLink()
{
    auto *controller = m_services.directShare();
    const auto profile = m_services.currentProfile();
    if (!controller->link() || !profile)
        return;
    // The link is copied by value because the confirmation may be answered after the controller
    // has moved on to another link.
    const QString link = *controller->link();
    // A link of the bucket's whole key reaches the clipboard only after the warning.
    StorageProfile shown = *profile;
    // Only the local copy is marked as V1, so that the confirmation treats this link as one that
    // exposes the key. The user's profile keeps its cipher setting.
    if (controller->linkCarriesBucketKey())
        shown.v2CipherEnabled = false;
    // Only a link with the key in it asks: a presigned or unsigned one-object link has none.
    confirmV1CipherSharing(this, shown, !controller->linkCarriesBucketKey(), [link] { copyShareLink(link); });
}

void DirectSharePage::submit()
{
    auto *controller = m_services.directShare();
    const auto profile = m_services.currentProfile();
    // submit() is public, so the disabled button alone does not rule out a second run while a link
    // is being made.
    if (!profile || controller->busy())
        return;
    // The switch is read before the work starts, so toggling it during the run does not change how
    // the result is reported.
    const bool remove = controller->removeLink();
    QPointer<DirectSharePage> self(this);
    // The profile captured here is also the one used for the confirmation, even if the current
    // profile changes in the meantime. The continuations run on the page's thread.
    controller->create(*profile)
        .then(this,
            [self, remove, profile](const DirectShareOutcome &outcome) {
                // A removal ends here and copies nothing. The wording stays cautious because not
                // every back end supports it.
                if (remove) {
                    showToast(QStringLiteral("Link removed (only if applicable)"));
                    return;
                }
                // An outcome without a link ends quietly, with no toast and an untouched
                // clipboard.
                if (!outcome.link)
                    return;
                const QString link = *outcome.link;
                // A link without the bucket's key needs no consent and is copied at once.
                if (!outcome.carriesBucketKey) {
                    copyShareLink(link, QStringLiteral("Link generated and copied to your clipboard"));
                    return;
                }
                // The bucket's key goes nowhere before the user agreed.
                StorageProfile shown = *profile;
                shown.v2CipherEnabled = false;
                confirmV1CipherSharing(self, shown, false, [link] {
                    copyShareLink(link, QStringLiteral("Link generated and copied to your clipboard"));
                });
            })
        .onFailed(this, [](const std::exception &error) { reportCreateFailure(error); });
}

void DirectSharePage::setUpCors()
{
    const auto profile = m_services.currentProfile();
    if (!profile)
        return;
    // The overlay goes up before the request starts, and both outcomes take it down before showing
    // their toast.
    showLoadingOverlay({ .message = QStringLiteral("Setting up CORS") });
    m_services.directShare()
        ->setupCors(*profile)
        .then(this,
            [] {
                hideLoadingOverlay();
                Logger::get(QString::fromLatin1(kInstanceLoggerName))
                    .info(QStringLiteral("CORS set up successfully"));
                showToast(QStringLiteral("CORS set up successfully"));
            })
        .onFailed(this, [](const std::exception &error) {
            hideLoadingOverlay();
            // The error is redacted first and then loses its "MinioError: " prefix, so the user
            // reads "Failed: " followed directly by the reason.
            showToast(QStringLiteral("Failed: ")
                + removePrefix(sharingErrorText(error), QStringLiteral("MinioError: ")));
        });
}

} // namespace halvane
