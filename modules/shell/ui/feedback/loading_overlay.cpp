/*
 * Puts one app-wide blocking overlay over a window and ties it to a future that completes when the
 * overlay is taken down. The free functions own the life cycle: a show builds the widget and its
 * promise in one shared static record, and a hide removes the widget and finishes the promise. The
 * widget looks after its own geometry, dimming and keys, and sends its close request through a
 * confirm dialog that answers later. The record has no lock and its users touch widgets, so the
 * calls belong on the GUI thread.
 */
#include "shell/ui/feedback/loading_overlay.h"

#include "core/util/when_finished.h"

#include "core/logging/logger.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/window/root_window.h"
#include "shell/ui/window/svg_icon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPromise>
#include <QToolButton>

namespace halvane {

namespace {

// The two guarded pointers become null by themselves when their widget is destroyed, for example
// an overlay deleted together with its parent window.
struct OverlayState
{
    bool shown = false;
    QPointer<LoadingOverlay> entry;
    std::shared_ptr<QPromise<void>> promise;
    QFuture<void> future;
    // Outlives a hide on purpose: later shows without a context reuse this window, and once it is
    // destroyed the root window is used again.
    QPointer<QWidget> context;
};

OverlayState &state()
{
    static OverlayState s;
    return s;
}

// A future that has already finished, so a caller who waits on a failed show carries on at once
// instead of hanging.
QFuture<void> completedFuture()
{
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

} // namespace

LoadingOverlay::LoadingOverlay(QWidget *window, const LoadingOverlayOptions &options)
    : QWidget(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("loadingOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("loadingOverlayCard"));
    m_card->setAutoFillBackground(true);
    QPalette cardPalette = m_card->palette();
    cardPalette.setColor(QPalette::Window, palette().color(QPalette::Base));
    m_card->setPalette(cardPalette);
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 120));
    m_card->setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(m_card);
    row->setContentsMargins(15, 15, 15, 15);
    // With custom content there is neither label nor close button. Both members stay null, so
    // message() gives an empty string and Escape is swallowed without a prompt.
    if (options.customContent) {
        options.customContent->setParent(m_card);
        row->addWidget(options.customContent, 1);
    } else {
        auto *spinner = new LoadingSpinner(m_card);
        spinner->setFixedSize(32, 32);
        row->addWidget(spinner);
        row->addSpacing(20);
        m_message = new QLabel(options.message, m_card);
        m_message->setObjectName(QStringLiteral("loadingOverlayMessage"));
        m_message->setWordWrap(true);
        QFont font = m_message->font();
        font.setPixelSize(16);
        m_message->setFont(font);
        row->addWidget(m_message, 1);
        m_close = new QToolButton(m_card);
        m_close->setObjectName(QStringLiteral("loadingOverlayClose"));
        m_close->setIcon(svgIcon(QStringLiteral("close")));
        m_close->setAutoRaise(true);
        m_close->setToolTip(QStringLiteral("Close"));
        m_close->setAccessibleName(QStringLiteral("Close"));
        connect(m_close, &QToolButton::clicked, this, &LoadingOverlay::confirmForceClose);
        row->addWidget(m_close);
    }
    setAccessibleName(options.message);
    // A child widget does not follow its parent's size, so the overlay watches the window for
    // resizes.
    if (window)
        window->installEventFilter(this);
    // Comes after the row is filled, because the card's height is computed from its content.
    place();
}

QString LoadingOverlay::message() const
{
    return m_message ? m_message->text() : QString();
}

void LoadingOverlay::place()
{
    if (!m_window)
        return;
    setGeometry(m_window->rect());
    // 90 % of the window up to 450: a window of 400 gives a card of 360, one of 1000 gives 450.
    const int width = std::min(450, int(m_window->width() * 0.9));
    // A wrapped message needs more height as the card gets narrower. heightForWidth is -1 for
    // content whose height does not depend on its width, and then the size hint decides.
    const int height = std::max(m_card->sizeHint().height(), m_card->heightForWidth(width));
    m_card->setGeometry((m_window->width() - width) / 2, (m_window->height() - height) / 2, width, height);
}

bool LoadingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    // The filter only observes: the window still receives its resize.
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_close) {
        confirmForceClose();
        return;
    }
    // The work behind the overlay is not to be disturbed by keys meant for the page.
    event->accept();
}

void LoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Black at 138 of 255, about 54 % opaque. The card is a child widget and is painted on top of
    // this.
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void LoadingOverlay::confirmForceClose()
{
    // Only the widget is hidden. The shared state still counts as shown, so a show made during the
    // prompt joins the same future.
    hide();
    ConfirmDialogOptions options;
    options.cancelLabel = QStringLiteral("Don't close");
    options.icon = svgIcon(QStringLiteral("warning"), QColor(0xFF, 0xAB, 0x40));
    // The work may end while the prompt is open, which deletes this overlay. The callback
    // therefore holds a guarded pointer instead of using this.
    QPointer<LoadingOverlay> self(this);
    whenFinished(
        showConfirmDialog(m_window, QStringLiteral("Close anyway"),
            QStringLiteral("Loading indicator will be forcefully closed however underlying operation will "
                           "still run until it finishes, fails or times out."),
            QStringLiteral("Force close"), options),
        qApp, [self](std::optional<bool> answer) {
            // Forcing it closed also finishes the future, so whoever waits on it resumes although
            // the work may still be running.
            if (answer && *answer) {
                hideLoadingOverlay();
                return;
            }
            // An empty or negative answer brings the overlay back, but only if it is still the
            // current one. If the work finished in the meantime, it stays gone.
            if (self && state().shown && state().entry == self) {
                self->show();
                self->raise();
                self->setFocus();
            }
        });
}

QFuture<void> showLoadingOverlay(const LoadingOverlayOptions &options)
{
    auto &s = state();
    // Remembered even when the call merely joins a shown overlay. The one on screen does not move;
    // the new window counts from the next show.
    if (options.context)
        s.context = options.context->window();
    if (s.shown) {
        // The options hand over ownership of the content, so content that will not be displayed
        // has to be released here.
        if (options.customContent)
            options.customContent->deleteLater();
        return s.future;
    }
    s.shown = true;
    try {
        QWidget *window = s.context ? s.context.data() : RootWindow::instance();
        // Thrown to share the failure path below: log, release the content and return a finished
        // future.
        if (!window)
            throw std::runtime_error("no window to show it over");
        auto *overlay = new LoadingOverlay(window, options);
        overlay->show();
        overlay->raise();
        overlay->setFocus();
        s.entry = overlay;
        s.promise = std::make_shared<QPromise<void>>();
        s.promise->start();
        s.future = s.promise->future();
        return s.future;
    } catch (const std::exception &e) {
        // Nothing is shown: the next show tries again instead of taking this one's empty future.
        s.shown = false;
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Loading dialog failed: ") + QString::fromUtf8(e.what()));
        if (options.customContent)
            options.customContent->deleteLater();
        return completedFuture();
    }
}

// Shows are not counted, so one hide ends the overlay for all callers. With nothing shown it finds
// no widget and no promise and changes nothing visible.
void hideLoadingOverlay()
{
    auto &s = state();
    s.shown = false;
    if (s.entry) {
        s.entry->hide();
        // Deferred deletion keeps the widget alive until control is back in the event loop, so a
        // hide called from one of its own handlers does not destroy it under running code.
        s.entry->deleteLater();
    }
    s.entry.clear();
    if (s.promise) {
        // Taken out of the state before finishing, so code that runs in response and hides again
        // finds no promise left.
        auto promise = std::move(s.promise);
        s.promise.reset();
        promise->finish();
    }
    s.future = QFuture<void>();
}

bool loadingOverlayShown()
{
    return state().shown;
}

// Still gives the widget while it is hidden behind its close prompt; null after
// hideLoadingOverlay.
LoadingOverlay *currentLoadingOverlay()
{
    return state().entry;
}

} // namespace halvane
