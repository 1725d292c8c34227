/*
 * Shows the notice about the provided storage and decides when it opens.
 * showProvidedStorageNotice() asks the notice whether it is due for the current profile and, if
 * so, opens the dialog from the event loop. Only the "Hide" button records anything, through
 * notice.hide() with the user id captured at construction. The dialog keeps a reference to the
 * notice, which must therefore outlive it.
 */
#include "account/ui/storage_ready_dialog.h"

#include "account/ui/auth_pages.h"
#include "profiles/profile_state.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace halvane {

QString faqPageUrl()
{
    return QStringLiteral("https://halvane.app/faq");
}

QString providerGuidePageUrl()
{
    return QStringLiteral("https://halvane.app/docs/providers");
}

QString supportPageUrl()
{
    return QStringLiteral("https://halvane.app/support");
}

StorageReadyDialog::StorageReadyDialog(StorageReadyNotice &notice, QString userId, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("storageReadyDialog"));
    setWindowTitle(QStringLiteral("Storage ready!"));
    setMaximumWidth(450);
    auto *layout = new QVBoxLayout(this);

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(svgIcon(QStringLiteral("storage")).pixmap(QSize(24, 24), devicePixelRatioF()));
    titleRow->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Storage ready!"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    // arg() replaces both places of %1, so the address is the link's target and its visible text.
    const auto link = [](const QString &url) { return QStringLiteral("<a href=\"%1\">%1</a>").arg(url); };
    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("storageReadyText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("Your account comes with storage provided by Halvane, and it is connected "
                                 "and ready to use.<br><br>"
                                 "Visit our FAQ or documentation to learn how you can alternatively connect "
                                 "to external storage.<br><br>")
        + QStringLiteral("FAQ: ") + link(faqPageUrl()) + QStringLiteral("<br>Docs: ")
        + link(providerGuidePageUrl()) + QStringLiteral("<br>Support: ") + link(supportPageUrl()));
    text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label does not open links by itself unless told to; it emits linkActivated, and the
    // address goes through launchUrlSafely().
    connect(text, &QLabel::linkActivated, this, [](const QString &url) { (void)launchUrlSafely(url); });
    layout->addWidget(text);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_external = new QPushButton(QStringLiteral("External account"), this);
    m_hide = new QPushButton(QStringLiteral("Hide"), this);
    m_hide->setDefault(true);
    buttons->addWidget(m_external);
    buttons->addWidget(m_hide);
    layout->addLayout(buttons);

    // Nothing is stored here, so the notice is not ended for this user. The dialog closes before
    // the route is pushed.
    connect(m_external, &QPushButton::clicked, this, [this] {
        accept();
        pushRoute(QStringLiteral("/profiles"));
    });
    connect(m_hide, &QPushButton::clicked, this, [this, &notice, userId] {
        notice.hide(userId);
        accept();
    });
}

void showProvidedStorageNotice(QWidget *context, StorageReadyNotice &notice)
{
    // Checked at once, before the delay. The id is copied into the timer's lambda, so a profile
    // switch in between does not change whom "Hide" applies to.
    const std::optional<QString> userId = notice.dueFor(ProfileState::instance().current());
    if (!userId)
        return;
    QPointer<QWidget> guarded(context);
    // A zero timeout fires once control is back in the event loop, so the caller finishes first.
    // With context as the receiver, the call is dropped when that widget is destroyed.
    QTimer::singleShot(0, context, [guarded, &notice, id = *userId] {
        if (!guarded)
            return;
        auto *dialog = new StorageReadyDialog(notice, id, guarded->window());
        // open() returns without waiting and nobody keeps the pointer, so the dialog has to delete
        // itself on closing.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
}

} // namespace halvane
