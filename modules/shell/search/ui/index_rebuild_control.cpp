/*
 * Shows the state of the search index and runs the dialogs that lead to a rebuild. The control
 * itself just mirrors the index and emits rebuildRequested. confirmIndexRebuild serves a request
 * by the user and reloads a given page, whereas answerIndexPrompts serves prompts raised by the
 * index. Both chain dialog, rebuild and reload through whenFinished callbacks, so neither blocks
 * the caller.
 */
#include "shell/search/ui/index_rebuild_control.h"

#include "browser/file_index_model.h"
#include "core/util/when_finished.h"
#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QToolButton>

namespace halvane {

namespace {

QFuture<std::optional<bool>> ask(QWidget *context, const IndexPrompt &prompt)
{
    ConfirmDialogOptions options;
    if (prompt.confirmIcon)
        options.icon = svgIcon(QStringLiteral("refresh"));
    return showConfirmDialog(context, prompt.confirmText, prompt.message, prompt.title, options);
}

} // namespace

IndexRebuildControl::IndexRebuildControl(FileIndexModel *index, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_button(browserIconButton(this, QIcon(), QString(), 22))
    , m_spinner(new LoadingSpinner(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_spinner->setFixedSize(22, 22);
    m_button->setAccessibleName(QStringLiteral("Rebuild search index"));
    layout->addWidget(m_button);
    layout->addWidget(m_spinner);
    connect(m_button, &QToolButton::clicked, this, &IndexRebuildControl::rebuildRequested);
    // The index may be null; the control then stays on the plain refresh button.
    if (m_index)
        connect(m_index, &FileIndexModel::changed, this, &IndexRebuildControl::refresh);
    refresh();
}

void IndexRebuildControl::refresh()
{
    const bool running = m_index && m_index->isRebuilding();
    m_spinner->setVisible(running);
    m_button->setVisible(!running);
    // An error from the last rebuild is kept out of sight while a new one runs, because the button
    // carrying it is hidden then.
    const std::optional<QString> error = m_index ? m_index->lastRebuildError() : std::nullopt;
    m_button->setIcon(error ? svgIcon(QStringLiteral("error"), QColor(0xFF, 0x52, 0x52)) : svgIcon(QStringLiteral("refresh")));
    m_button->setToolTip(error.value_or(QString()));
}

QFuture<void> confirmIndexRebuild(
    QWidget *context, FileIndexModel *index, BrowserController *browser, const ListingContext &page)
{
    // Shared, because the callbacks that finish it run after this function has returned, and which
    // of them does so depends on the answer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QPointer<BrowserController> controller(browser);
    whenFinished(ask(context, FileIndexModel::searchRebuildPrompt()), index,
        [index, controller, page, promise](std::optional<bool> yes) {
            // A missing answer is treated like a no; the promise is still finished, or a caller
            // waiting on the future would never go on.
            if (!yes.value_or(false)) {
                promise->finish();
                return;
            }
            whenFinished(index->rebuildFileIndex(), index, [controller, page, promise] {
                // The controller may be gone after a long rebuild. There is nothing to reload
                // then, but the future still has to end.
                if (!controller) {
                    promise->finish();
                    return;
                }
                whenFinished(controller->reloadEntries(page), controller.data(), [promise] { promise->finish(); });
            });
        });
    return done;
}

void answerIndexPrompts(FileIndexModel *index, BrowserController *browser)
{
    // Each call adds another connection, so calling this twice for one index would show every
    // prompt twice. The browser is captured as a plain pointer and must outlive the prompts.
    QObject::connect(index, &FileIndexModel::promptRequested, index,
        [index, browser](const IndexPrompt &prompt, bool askToRefreshResults) {
            // After the frame that asked: the page that scheduled it is on screen by then.
            QTimer::singleShot(0, index, [index, browser, prompt, askToRefreshResults] {
                // No page is at hand here, so the dialog is asked for without a context widget.
                whenFinished(ask(nullptr, prompt), index, [index, browser, askToRefreshResults](std::optional<bool> yes) {
                    if (!yes.value_or(false))
                        return;
                    whenFinished(index->rebuildFileIndex(), index, [index, browser, askToRefreshResults] {
                        // The second question follows a rebuild that left no error, and then only
                        // if the prompt asked for it; after a failure there is no fresh index to
                        // show.
                        if (!askToRefreshResults || index->lastRebuildError())
                            return;
                        whenFinished(ask(nullptr, FileIndexModel::cacheReadyPrompt()), browser,
                            [browser](std::optional<bool> refresh) {
                                if (refresh.value_or(false))
                                    browser->reloadEntries();
                            });
                    });
                });
            });
        });
}

} // namespace halvane
