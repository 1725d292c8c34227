#include "shell/search/ui/cleanup_trash_dialog.h"

#include "browser/browser_controller.h"
#include "browser/storage_operations.h"
#include "browser/worker_failure.h"
#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/search/trash_cleanup.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

const QString kCleanupMessage = QStringLiteral(
    "This cleans up your trash. Depending on the number of files that might take several minutes to run.\n"
    "If your keep lots of files or delete marker in Trash it will likely speed things up.\n\n"
    "If for some reason this operation is interrupted, some versions may be deleted in the process, but you can "
    "always start over again to complete this process.\n\n"
    "This operation is irreversible, once you confirm deletion there is no way back.\n\n"
    "Are you sure to delete all items in trash?");

void showOverlayText(QWidget *context, const QString &text)
{
    hideLoadingOverlay();
    showLoadingOverlay({ .message = text, .context = context });
}

} // namespace

CleanupTrashDialog::CleanupTrashDialog(BrowserController *browser, QWidget *parent)
    : QDialog(parent)
    , m_browser(browser)
    , m_title(new QLabel(QStringLiteral("Are you sure?"), this))
    , m_message(new QLabel(kCleanupMessage, this))
    , m_delete(new QPushButton(QStringLiteral("Delete anyway"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("cleanupTrashDialog"));
    setWindowTitle(m_title->text());
    const int windowWidth = parent && parent->window() ? parent->window()->width() : 500;
    const int width = std::min(static_cast<int>(0.9 * windowWidth), 450);

    auto *layout = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(browserGlyph(QStringLiteral("cleanup"), QColor(0xFF, 0xAB, 0x40)).pixmap(24, 24));
    titleRow->addWidget(icon);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    titleRow->addWidget(m_title, 1);
    layout->addLayout(titleRow);

    QFont messageFont = m_message->font();
    messageFont.setPointSize(14);
    m_message->setFont(messageFont);
    m_message->setWordWrap(true);
    m_message->setFixedWidth(width);
    layout->addWidget(m_message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);
    m_delete->setDefault(true);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_delete->setEnabled(false);
        m_cancel->setEnabled(false);
        QPointer<CleanupTrashDialog> self(this);
        whenFinished(cleanupTrashVersions(parentWidget(), m_browser), m_browser, [self](bool) {
            if (self)
                self->accept();
        });
    });
}

QString CleanupTrashDialog::titleText() const
{
    return m_title->text();
}

QString CleanupTrashDialog::messageText() const
{
    return m_message->text();
}

CleanupTrashDialog *showCleanupTrashDialog(QWidget *context, BrowserController *browser)
{
    auto *dialog = new CleanupTrashDialog(browser, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return dialog;
}

QFuture<bool> cleanupTrashVersions(QWidget *context, BrowserController *browser)
{
    QPointer<QWidget> overlayContext(context);
    showOverlayText(context, trashCleanupStepText(TrashCleanupStep::preparing));
    std::optional<StorageProfile> profile;
    try {
        profile = browser->services().profile ? browser->services().profile() : currentProfile();
    } catch (...) {
        const QString text = QStringLiteral("Failed: ") + failureText(std::current_exception());
        Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(text);
        showErrorToast(text);
        hideLoadingOverlay();
        return QtFuture::makeReadyFuture(false);
    }
    StorageOperations *operations = browser->services().storageOperations;
    QPointer<BrowserController> controller(browser);
    const auto progress = [controller, overlayContext](TrashCleanupStep step) {
        if (step == TrashCleanupStep::preparing)
            return;
        QMetaObject::invokeMethod(
            controller.data(),
            [overlayContext, step] { showOverlayText(overlayContext.data(), trashCleanupStepText(step)); },
            Qt::QueuedConnection);
    };
    QFuture<TrashCleanupResult> work = QtConcurrent::run(
        [profile = *profile, operations, progress] { return cleanupTrash(profile, *operations, progress); });
    return work.then(browser, [controller](QFuture<TrashCleanupResult> done) {
        bool ok = true;
        try {
            showToast(trashCleanupDoneText(done.result()));
        } catch (...) {
            ok = false;
            const QString text = QStringLiteral("Failed: ") + failureText(std::current_exception());
            Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(text);
            showErrorToast(text);
        }
        hideLoadingOverlay();
        if (controller) {
            const ListingContext active = controller->activeListing();
            if (active && active->kind() == ListingKind::trash)
                controller->reloadEntries(active);
            else
                Q_EMIT controller->changed();
        }
        return ok;
    });
}

} // namespace halvane
