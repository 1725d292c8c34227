/*
 * Asks a question in a dialog and delivers the answer through a future. showConfirmDialog() builds
 * the dialog, opens it without blocking and completes the future once it has finished. The button
 * handlers store the answer before they close the dialog, so the finished handler finds it there.
 * The dialog shown last is also kept for openConfirmDialog().
 */
#include "shell/ui/feedback/confirm_dialog.h"

#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/window/root_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Becomes null by itself when the dialog is deleted. A newer dialog takes the place of an older
// one, even if that is still open.
QPointer<ConfirmDialog> g_open;

// The message as rich text with its web addresses as links; everything else escaped.
QString linkedMessage(const QString &message)
{
    static const QRegularExpression address(QStringLiteral("(https?://[^\\s<>\"]+|www\\.[^\\s<>\"]+)"));
    QString html;
    qsizetype last = 0;
    auto it = address.globalMatch(message);
    while (it.hasNext()) {
        const auto m = it.next();
        // Escaped piece by piece: escaping the finished text would break the link tags, and
        // searching escaped text would find altered addresses, as "&" becomes "&amp;".
        html += message.mid(last, m.capturedStart() - last).toHtmlEscaped();
        QString url = m.captured(1);
        // launchUrlSafely() refuses an address without a scheme, so the link target gets one; the
        // visible text stays as written.
        const QString target = url.startsWith(QLatin1String("www.")) ? QStringLiteral("https://") + url : url;
        // The two-value arg() fills both places in one pass, so percent signs in an address, such
        // as "%20", are not taken for placeholders.
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), url.toHtmlEscaped());
        last = m.capturedEnd();
    }
    html += message.mid(last).toHtmlEscaped();
    // Comes last, because toHtmlEscaped() would turn the tags into visible text.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

} // namespace

ConfirmDialog::ConfirmDialog(const QString &confirmLabel, const QString &message, const QString &title,
    const ConfirmDialogOptions &options, QWidget *parent)
    : QDialog(parent)
    , m_messageText(message)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    if (!options.icon.isNull()) {
        auto *icon = new QLabel(this);
        icon->setPixmap(options.icon.pixmap(24, 24));
        titleRow->addWidget(icon);
    }
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("confirmDialogTitle"));
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    m_title->setFont(font);
    titleRow->addWidget(m_title, 1);
    layout->addLayout(titleRow);

    auto *body = new QLabel(linkedMessage(message), this);
    body->setObjectName(QStringLiteral("confirmDialogMessage"));
    body->setTextFormat(Qt::RichText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Keeps the label from opening links itself, so that linkActivated is emitted and a click goes
    // through the checks in launchUrlSafely().
    body->setOpenExternalLinks(false);
    connect(body, &QLabel::linkActivated, this, [](const QString &link) { launchUrlSafely(link); });
    layout->addWidget(body);

    auto *buttons = new QDialogButtonBox(this);
    if (options.cancelLabel) {
        m_cancel = buttons->addButton(*options.cancelLabel, QDialogButtonBox::RejectRole);
        m_cancel->setObjectName(QStringLiteral("confirmDialogCancel"));
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            // Set before reject(), which emits finished(), where showConfirmDialog() reads the
            // answer. Escape rejects without passing here and so leaves the answer empty.
            m_answer = false;
            reject();
        });
    }
    m_confirm = buttons->addButton(confirmLabel, QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(QStringLiteral("confirmDialogConfirm"));
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        m_answer = true;
        accept();
    });
    layout->addWidget(buttons);

    int maxWidth = 450;
    // Caps the width at 90% of the screen's: a 300 px screen gives 270. The minimum set below is
    // then 270 too, so it cannot exceed the maximum.
    if (const QScreen *screen = parent ? parent->screen() : QApplication::primaryScreen())
        maxWidth = std::min(maxWidth, int(screen->availableGeometry().width() * 0.9));
    setMaximumWidth(maxWidth);
    setMinimumWidth(std::min(maxWidth, 360));
}

QString ConfirmDialog::titleText() const
{
    return m_title->text();
}

QFuture<std::optional<bool>> showConfirmDialog(QWidget *context, const QString &confirmLabel,
    const QString &message, const QString &title, const ConfirmDialogOptions &options)
{
    // Without a context the root window is the parent; if that is null as well, the dialog blocks
    // the whole application, having no window to block.
    QWidget *parent = context ? context->window() : RootWindow::instance();
    auto *dialog = new ConfirmDialog(confirmLabel, message, title, options, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Shared because QPromise cannot be copied; the lambda below keeps it alive. If the dialog is
    // destroyed without finishing, the last reference goes and QPromise cancels the future.
    auto promise = std::make_shared<QPromise<std::optional<bool>>>();
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [promise, dialog] {
        promise->addResult(dialog->answer());
        promise->finish();
    });
    g_open = dialog;
    // Returns at once, so the caller gets the future while the dialog is still open.
    dialog->open();
    return promise->future();
}

ConfirmDialog *openConfirmDialog()
{
    return g_open;
}

} // namespace halvane
