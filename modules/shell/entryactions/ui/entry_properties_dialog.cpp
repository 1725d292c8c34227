/*
 * Collects an entry's properties on a worker thread and shows them in a dialog whose buttons
 * request further work through signals. buildEntryPropertiesText is the way in: it raises the
 * loading overlay, gathers in the background, then reports a failure or builds the dialog and
 * connects its signals. A request for encryption info closes the dialog and goes through the same
 * function again, while folder statistics take their own background run and end in a toast. The
 * process-wide entryPropertiesActions must be filled before a dialog is built, as it decides which
 * image buttons appear.
 */
#include "shell/entryactions/ui/entry_properties_dialog.h"

#include "browser/operations/storage_operations.h"
#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "s3/requests/s3_client.h"
#include "shell/entryactions/folder_usage.h"
#include "shell/entryactions/ui/entry_action_icon.h"
#include "shell/format_byte_size.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/root_window.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

// The button shows only an icon, so the tip also serves as the accessible name for screen readers.
QToolButton *iconButton(const QString &icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(entryActionIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

QLabel *selectableText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    // Forces plain text because the label would otherwise guess the format, and a header or path
    // that looks like markup would be rendered and not shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

} // namespace

// Returns a mutable reference to one shared instance. It is read when a dialog is built, to decide
// on a button, and again on the click, so a change between the two takes effect.
EntryPropertiesActions &entryPropertiesActions()
{
    static EntryPropertiesActions actions;
    return actions;
}

int EntryPropertiesDialog::dialogWidth(int availableWidth)
{
    // The product is cut to a whole number before the cap: 333 gives 299, 400 gives 360, and
    // anything from 500 upwards gives 450.
    return std::min(450, int(availableWidth * 0.9));
}

EntryPropertiesDialog::EntryPropertiesDialog(EntryProperties properties, QWidget *parent)
    : QDialog(parent)
    , m_properties(std::move(properties))
{
    // The argument has been moved from by now, so the rest of the constructor has to read
    // m_properties.
    setWindowTitle(m_properties.title);
    auto *layout = new QVBoxLayout(this);

    m_title = new QLabel(m_properties.title, this);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // Leaves room for two lines plus 4 pixels: with a line spacing of 20 the limit is 44. A longer
    // title is cut off here, but the window title still holds the full text.
    m_title->setMaximumHeight(QFontMetrics(titleFont).lineSpacing() * 2 + 4);
    layout->addWidget(m_title);

    if (m_properties.nameEncrypted) {
        m_tag = new QWidget(this);
        auto *tagLayout = new QHBoxLayout(m_tag);
        tagLayout->setContentsMargins(6, 2, 8, 2);
        tagLayout->setSpacing(4);
        auto *lock = new QLabel(m_tag);
        lock->setPixmap(entryActionIcon(QStringLiteral("lock")).pixmap(14, 14));
        auto *tagText = new QLabel(QStringLiteral("Object name encrypted"), m_tag);
        QFont small = tagText->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        tagText->setFont(small);
        tagLayout->addWidget(lock);
        tagLayout->addWidget(tagText);
        // Without auto fill the widget would not paint its background role, and the tag would not
        // stand out from the dialog.
        m_tag->setAutoFillBackground(true);
        m_tag->setBackgroundRole(QPalette::AlternateBase);
        auto *tagRow = new QHBoxLayout;
        tagRow->addWidget(m_tag);
        tagRow->addStretch();
        layout->addLayout(tagRow);
    }

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With resizable content and wrapping labels the text follows the width of the view, so only
    // vertical scrolling is needed.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_text = selectableText(m_properties.propertiesText.trimmed(), content);
    contentLayout->addWidget(m_text);
    // The test is whether headers were supplied, not whether they hold text, so an empty string
    // still shows the heading.
    if (m_properties.headersText) {
        auto *heading = new QLabel(QStringLiteral("Headers"), content);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        contentLayout->addSpacing(8);
        contentLayout->addWidget(heading);
        m_headers = selectableText(m_properties.headersText->trimmed(), content);
        contentLayout->addWidget(m_headers);
    }
    contentLayout->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    if (m_properties.thumbnailPath && entryPropertiesActions().invalidateThumbnail) {
        m_invalidate
            = iconButton(QStringLiteral("thumbnail-off"), QStringLiteral("Invalidate thumbnail"), this);
        // The dialog stays open after this request and after the EXIF one, whereas statistics and
        // encryption info close it.
        connect(m_invalidate, &QToolButton::clicked, this,
            [this] { Q_EMIT thumbnailInvalidationRequested(m_properties.entry); });
        actions->addWidget(m_invalidate);
    }
    if (m_properties.isImage && entryPropertiesActions().showExif) {
        m_exif = iconButton(QStringLiteral("exif"), QStringLiteral("Show EXIF"), this);
        connect(m_exif, &QToolButton::clicked, this, [this] { Q_EMIT exifRequested(m_properties.entry); });
        actions->addWidget(m_exif);
    }
    if (m_properties.isFolder) {
        m_stats = new QPushButton(QStringLiteral("Stats"), this);
        connect(m_stats, &QPushButton::clicked, this, [this] {
            Q_EMIT folderStatsRequested(m_properties.entry);
            accept();
        });
        actions->addWidget(m_stats);
    }
    // Both forms of the button send the same signal; only the icon and tip depend on whether the
    // info is already there.
    if (m_properties.offersEncryptionInfo) {
        const QString tip = m_properties.hasEncryptionInfo ? QStringLiteral("Refresh")
                                                           : QStringLiteral("Get encryption info");
        m_encryption = iconButton(
            m_properties.hasEncryptionInfo ? QStringLiteral("refresh") : QStringLiteral("key"), tip, this);
        connect(m_encryption, &QToolButton::clicked, this, [this] {
            // Sends the whole property set because the handler needs the head along with the
            // entry. The connected slot runs before accept closes the dialog.
            Q_EMIT encryptionInfoRequested(m_properties);
            accept();
        });
        actions->addWidget(m_encryption);
    }
    actions->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(close);
    layout->addLayout(actions);

    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // The parent's window is preferred, then the screen, then a fixed 800 when there is no screen
    // either.
    const int available = parent && parent->window() ? parent->window()->width()
                                                     : (screen ? screen->availableGeometry().width() : 800);
    setFixedWidth(dialogWidth(available));
    // Comes after the width is fixed, since it keeps that width and only sets the height. A hint
    // of 300 opens at 340, while 600 is held at 520 and the text scrolls.
    resize(width(), std::min(520, sizeHint().height() + 40));
}

namespace {

// Carries the result from the worker to the GUI thread. Gathering that returns sets properties and
// gathering that throws sets failure, so once failure has been ruled out, properties may be
// dereferenced.
struct GatherOutcome
{
    std::optional<EntryProperties> properties;
    std::optional<EntryPropertiesFailure> failure;
};

// The log level and the kind of toast are chosen separately, and the two texts differ: logLine
// goes to the log, toastText to the user.
void reportFailure(const EntryPropertiesFailure &failure)
{
    Logger &log = Logger::get(QStringLiteral("instance"));
    switch (failure.level) {
    case EntryPropertiesFailure::Level::info:
        log.info(failure.logLine);
        break;
    case EntryPropertiesFailure::Level::warning:
        log.warning(failure.logLine);
        break;
    case EntryPropertiesFailure::Level::severe:
        log.severe(failure.logLine);
        break;
    }
    if (failure.warningToast)
        showWarningToast(failure.toastText);
    else
        showErrorToast(failure.toastText);
}

void showFolderStats(QWidget *context, const StorageProfile &profile, const FileEntryPtr &folder,
    StorageOperations *operations)
{
    showToast(QStringLiteral("Calculating, please wait..."));
    using Outcome = std::pair<std::optional<StorageUsageStats>, QString>;
    // Profile and folder pointer are copied into the task, but operations is a bare pointer used
    // on the worker thread, so its owner has to outlive the run.
    const QFuture<Outcome> stats = QtConcurrent::run([profile, folder, operations]() -> Outcome {
        try {
            StorageOperations own;
            // Falls back to the local instance when the caller has no operations object.
            return { folderStatsOf(operations ? *operations : own, profile, *folder), {} };
        } catch (...) {
            // Exceptions become toast text on the worker. An empty first member therefore means
            // that the second holds the error message.
            return { std::nullopt,
                describeEntryPropertiesFailure(std::current_exception(), folder->id).toastText };
        }
    });
    whenFinished(stats, context ? static_cast<QObject *>(context) : qApp, [](const Outcome &outcome) {
        if (outcome.first)
            showToast(folderStatsText(*outcome.first), ToastOptions { .durationMs = 10000 });
        else
            showErrorToast(outcome.second);
    });
}

} // namespace

void buildEntryPropertiesText(QWidget *context, const StorageProfile &profile, const FileEntryPtr &entry,
    std::optional<S3ObjectStat> head, bool withEncryptionInfo, StorageOperations *operations)
{
    showLoadingOverlay({ .message = QStringLiteral("Loading...") });
    // The entry is captured as a shared pointer, so the worker reads the same object as the page
    // and not a private copy.
    const QFuture<GatherOutcome> gathered = QtConcurrent::run([profile, entry, head, withEncryptionInfo] {
        GatherOutcome outcome;
        try {
            const bool s3 = !profile.rcloneRemoteName || profile.rcloneRemoteName->isEmpty();
            std::optional<S3Client> client;
            // Only a file on a profile without an rclone remote name gets an S3 client. Folders
            // and rclone entries pass null, and gatherEntryProperties has to cope with that. The
            // optional keeps the client alive until gathering returns.
            if (s3 && !entry->isFolder())
                client.emplace(S3Client::fromProfile(profile));
            outcome.properties = gatherEntryProperties(
                profile, entry, client ? &*client : nullptr, head, withEncryptionInfo);
        } catch (...) {
            outcome.failure = describeEntryPropertiesFailure(std::current_exception(), entry->id);
        }
        return outcome;
    });
    QWidget *parent = context ? context : RootWindow::instance();
    // Watched by the application, not the page: the overlay goes and failures show even when the
    // page went away while the texts were gathered; only the dialog needs the page.
    const QPointer<QWidget> page(parent);
    // A null page pointer can mean that there never was a page or that it has been destroyed;
    // hadPage tells the two apart.
    whenFinished(
        gathered, qApp,
        [page, hadPage = parent != nullptr, profile, operations](const GatherOutcome &outcome) {
            // Comes first, so that none of the early returns below can leave the overlay covering
            // the window.
            hideLoadingOverlay();
            if (outcome.failure) {
                reportFailure(*outcome.failure);
                return;
            }
            // Warnings are shown even when the result asks for no dialog or the page has gone.
            for (const QString &warning : outcome.properties->warnings)
                showWarningToast(warning);
            if (!outcome.properties->openDialog || (hadPage && !page))
                return;
            QWidget *parent = page.data();
            auto *dialog = new EntryPropertiesDialog(*outcome.properties, parent);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // With the page as receiver, the connections end when it is destroyed, so the captured
            // parent pointer is not used after that.
            QObject::connect(dialog, &EntryPropertiesDialog::encryptionInfoRequested, parent,
                [parent, profile, operations](const EntryProperties &props) {
                    // Hands on the head stored in the properties and switches encryption info on.
                    // The old dialog closes itself, and a new one appears once this second pass
                    // has finished.
                    buildEntryPropertiesText(parent, profile, props.entry, props.head, true, operations);
                });
            QObject::connect(
                dialog, &EntryPropertiesDialog::exifRequested, parent, [parent](const FileEntryPtr &e) {
                    // Checked again because the action could have been cleared since the button
                    // was created.
                    if (entryPropertiesActions().showExif)
                        entryPropertiesActions().showExif(e, parent);
                });
            QObject::connect(dialog, &EntryPropertiesDialog::thumbnailInvalidationRequested, parent,
                [profile](const FileEntryPtr &e) {
                    if (entryPropertiesActions().invalidateThumbnail)
                        entryPropertiesActions().invalidateThumbnail(profile, e);
                });
            QObject::connect(dialog, &EntryPropertiesDialog::folderStatsRequested, parent,
                [parent, profile, operations](
                    const FileEntryPtr &folder) { showFolderStats(parent, profile, folder, operations); });
            dialog->open();
        },
        [](const QString &error) {
            // Reached when the task itself fails, for example if describing a caught exception
            // throws in turn. The overlay has to be removed here as well.
            hideLoadingOverlay();
            showErrorToast(error);
        });
}

} // namespace halvane
