/*
 * Shows short messages in a bar at the bottom of the window, one at a time. The free functions log
 * errors and warnings, then pass the text to the app-wide host. The host either displays it at
 * once or holds it back behind an error of the same origin, and a single-shot timer, the action
 * button or an outside call ends the display. Each end goes through hideToast, which brings up a
 * toast held back.
 */
#include "shell/ui/feedback/toasts.h"

#include "core/util/when_finished.h"

#include "core/logging/logger.h"
#include "shell/status_texts.h"
#include "shell/ui/feedback/bottom_toast.h"
#include "shell/ui/window/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace halvane {

namespace {

// Set by the first host made. It becomes null when that host is destroyed, and the next host
// constructed then takes its place.
QPointer<ToastHost> g_host;

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

const QColor kErrorBackground(0xFF, 0x52, 0x52);
const QColor kWarningBackground(0xFF, 0xFF, 0x00);

} // namespace

ToastHost::ToastHost(QWidget *window)
    : QWidget(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("toastHost"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 10, 10);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("toastText"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("toastAction"));
    m_action->setFlat(true);
    m_action->hide();
    layout->addWidget(m_label, 1);
    layout->addWidget(m_action);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ToastHost::hideToast);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Copied first, because hideToast may bring up a pending toast, which overwrites
        // m_actionRun.
        auto run = m_actionRun;
        // Hidden before the action runs, so a toast shown by the action itself stays on screen.
        hideToast();
        if (run)
            run();
    });
    if (window)
        window->installEventFilter(this);
    // Hidden explicitly, as a child widget would otherwise appear together with its window.
    hide();
    if (!g_host)
        g_host = this;
}

ToastHost::~ToastHost() = default;

ToastHost *ToastHost::instance()
{
    return g_host;
}

QString ToastHost::text() const
{
    return m_label->text();
}

void ToastHost::showToast(ToastKind kind, const QString &text, const ToastOptions &options)
{
    // A success or notice must not cover the failure of the same action that is still on screen.
    if (isVisible() && m_kind == ToastKind::error && kind != ToastKind::error && !options.origin.isEmpty()
        && options.origin == m_origin) {
        // There is one waiting place, so a later toast of that origin replaces the one waiting.
        // Example: with a "rename" error on screen, a "rename" success waits, while an "upload"
        // success is shown at once.
        m_pending = Pending { kind, text, options };
        return;
    }
    // A toast shown directly also drops the one waiting, which would otherwise turn up after it,
    // out of order.
    m_pending.reset();
    showNow(kind, text, options);
}

// Colours are settled in layers: the theme's default, then the kind's, then those given in the
// options, which win.
void ToastHost::showNow(ToastKind kind, const QString &text, const ToastOptions &options)
{
    m_kind = kind;
    m_origin = options.origin;
    // The theme counts as dark when the window colour is in the lower half of the 0 to 255
    // lightness range.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QColor background = dark ? QColor(0x32, 0x32, 0x36) : QColor(0x32, 0x32, 0x32);
    QColor textColor(0xF5, 0xF5, 0xF5);
    if (kind == ToastKind::error)
        background = kErrorBackground;
    if (kind == ToastKind::warning) {
        background = kWarningBackground;
        textColor = dark ? QColor(0x20, 0x20, 0x20) : QColor(0, 0, 0, 222);
    }
    if (kind == ToastKind::error)
        textColor = Qt::white;
    if (options.background)
        background = *options.background;
    if (options.textColor)
        textColor = *options.textColor;
    m_background = background;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, textColor);
    p.setColor(QPalette::ButtonText, textColor);
    m_label->setPalette(p);
    m_action->setPalette(p);
    m_label->setText(text);
    // Emptied for a toast without an action, so the callback of an earlier toast is not kept.
    m_actionRun = options.action ? options.action->run : std::function<void()>();
    m_action->setVisible(options.action.has_value());
    if (options.action) {
        m_action->setText(options.action->label);
        m_action->setAccessibleName(options.action->label);
    }
    setAccessibleName(text);
    // Needs the text and the button to be set already, as both affect the height.
    place();
    show();
    raise();
    // Starting a running timer restarts it, so a new toast gets its full time. A duration of zero
    // or less becomes 1 ms.
    m_timer->start(std::max(1, options.durationMs));
}

void ToastHost::hideToast()
{
    m_timer->stop();
    hide();
    // The waiting toast comes up however the error went away, by timeout, action or an outside
    // call, and its duration counts from now. It is moved out first, so the slot is free again.
    if (m_pending) {
        auto pending = std::move(*m_pending);
        m_pending.reset();
        showNow(pending.kind, pending.text, pending.options);
    }
}

void ToastHost::place()
{
    if (!m_window)
        return;
    // Leaves 16 on either side, up to a width of 640: a window of 400 gives 368, one of 1000 gives
    // 640 starting at 180.
    const int width = std::min(m_window->width() - 32, 640);
    m_label->setMinimumWidth(0);
    // At least 48 high; wrapped text raises it. The size hint steps in when the layout has no
    // height for a given width.
    const int height = std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    // Above the bottom bar (the window's last row) when it shows one, so the toast never hides the
    // tabs; measured from the bottom, as the bar may not be laid out yet.
    int bottom = m_window->height() - 16;
    auto *bar = m_window->findChild<QWidget *>(QStringLiteral("bottomNav"));
    // Compared with the last bar seen, so the filter is installed when the bar changes and not on
    // each placement.
    if (bar && bar != m_bar) {
        // The bar fills its tabs later than a toast may come; follow its size.
        m_bar = bar;
        bar->installEventFilter(this);
    }
    // Example for a window 800 high and a toast of 48: with no bar the toast ends at 784 and
    // starts at 736; above a bar of 56 it ends at 736 and starts at 688.
    if (bar && bar->isVisible())
        bottom = m_window->height() - std::max(bar->height(), bar->sizeHint().height()) - 8;
    setGeometry((m_window->width() - width) / 2, bottom - height, width, height);
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden toast needs no move, since showNow places it again before it appears.
    if ((watched == m_window || watched == m_bar) && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void ToastHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, m_background);
}

namespace {

void show(ToastKind kind, const QString &text, const ToastOptions &options)
{
    if (auto *host = ToastHost::instance())
        host->showToast(kind, text, options);
}

} // namespace

void showToast(const QString &text, const ToastOptions &options)
{
    show(ToastKind::plain, text, options);
}

void showErrorToast(const QString &text, const ToastOptions &options)
{
    instanceLog().severe(QStringLiteral("Error prompt: ") + text);
    show(ToastKind::error, text, options);
}

void showWarningToast(const QString &text, const ToastOptions &options)
{
    instanceLog().warning(QStringLiteral("Warning prompt: ") + text);
    show(ToastKind::warning, text, options);
}

void showPlainToast(const QString &text, const TextParams &params, const ToastOptions &options)
{
    show(ToastKind::plain, fillTextParams(text, params), options);
}

// The host serves only to find the window here. This toast is separate from the bar, so it neither
// replaces the current toast nor waits behind an error.
void showBottomToast(const QString &text)
{
    if (auto *host = ToastHost::instance())
        BottomToast::showOver(host->parentWidget(), text);
}

void showOutcomeToast(QFuture<void> work, QObject *context, const QString &successText,
    const QString &failurePrefix, const ToastOptions &options)
{
    // Texts and options are captured by value, as the work may end long after this call. Without a
    // context, qApp stands in for it.
    whenFinished(
        work, context ? context : qApp, [successText, options] { showToast(successText, options); },
        [failurePrefix, options](const QString &error) { showErrorToast(failurePrefix + error, options); });
}

void resetIdleTransferStatus()
{
    transferProgressText().setText(QString());
    transferSpeedText().setText(QString());
    // This goes through hideToast as well, so a toast held back behind an error appears now.
    if (auto *host = ToastHost::instance())
        host->hideToast();
}

} // namespace halvane
