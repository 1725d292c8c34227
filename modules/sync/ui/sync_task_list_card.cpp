/*
 * Shows one sync task as a card and carries out the actions on it. The card works on its own copy
 * of the task: the constructor sets the paths and mode once, and refresh() rebuilds everything
 * that can change whenever the manager or the settings report a change. Most actions are chains of
 * futures that ask for confirmation, write to the table and reload the list. A reload can remove
 * the card while such a chain is pending, so later steps use copies of the task, services and
 * table and reach the card only through a guarded pointer. Stop and Delete halt the watcher before
 * touching the table, while Start writes the table first.
 */
#include "sync/ui/sync_task_list_card.h"

#include "core/settings/app_settings.h"
#include "core/util/text_helpers.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/svg_icon.h"
#include "sync/future_chain.h"
#include "sync/sync_job.h"
#include "sync/sync_manager.h"
#include "sync/sync_tasks_model.h"
#include "sync/sync_texts.h"
#include "sync/ui/sync_icon.h"
#include "sync/ui/sync_task_dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The button shows only an icon, so the tooltip text doubles as the name that screen readers get.
QToolButton *actionButton(const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(syncIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    return button;
}

// Gives the early exits of a chained step the same return type as its asynchronous branch, which a
// lambda with several returns needs.
QFuture<void> readyVoid()
{
    return QtFuture::makeReadyFuture();
}

// Drops the value of a step so that it can end a chain of QFuture<void>. An exception in the input
// future still passes through, because the lambda is then skipped.
template <typename T> QFuture<void> asVoid(QFuture<T> future)
{
    return future.then([](const T &) {});
}

// Context for steps that must not depend on the card's lifetime, since the application object
// outlives every card.
QObject *appContextObject()
{
    return QCoreApplication::instance();
}

} // namespace

// Builds the fixed layout, then connects, then calls refresh(), which fills the interval, status
// and failure labels left empty here. Manager and settings may be null; the card then simply gets
// no change signals from them.
SyncTaskListCard::SyncTaskListCard(
    const SyncTask &task, const SyncUiServices &services, SyncCardTable table, QWidget *parent)
    : QFrame(parent)
    , m_task(task)
    , m_services(services)
    , m_table(std::move(table))
{
    setObjectName(QStringLiteral("syncTaskCard"));
    setAccessibleName(QStringLiteral("From: ") + task.sourceRemote);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 4);
    layout->setSpacing(4);

    auto *sourceRow = new QHBoxLayout;
    m_source = new QLabel(QStringLiteral("From: ") + task.sourceRemote, this);
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_source->setWordWrap(true);
    sourceRow->addWidget(m_source, 1);
    m_spinner = new LoadingSpinner(this);
    m_spinner->setFixedSize(18, 18);
    sourceRow->addWidget(m_spinner);
    // The spacer has the spinner's size, and refresh() shows exactly one of the two, so the source
    // text does not rewrap when a run starts or ends.
    m_spinnerSpace = new QWidget(this);
    m_spinnerSpace->setFixedSize(18, 18);
    sourceRow->addWidget(m_spinnerSpace);
    layout->addLayout(sourceRow);

    auto *modeRow = new QHBoxLayout;
    m_mode = new QLabel(syncModeLabel(task.mode), this);
    QPalette accent = m_mode->palette();
    accent.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    m_mode->setPalette(accent);
    modeRow->addWidget(m_mode);
    m_every = new QLabel(this);
    modeRow->addWidget(m_every, 1);
    layout->addLayout(modeRow);

    m_destination = new QLabel(QStringLiteral("To: ") + task.dstRemote, this);
    m_destination->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_destination->setWordWrap(true);
    layout->addWidget(m_destination);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(2);
    m_modify = actionButton(QStringLiteral("edit"), QStringLiteral("Modify"), this);
    m_delete = actionButton(QStringLiteral("delete"), QStringLiteral("Delete"), this);
    // The icon and text given here are only a start value; refresh() replaces them according to
    // the task's enabled flag.
    m_startStop = actionButton(QStringLiteral("play"), QStringLiteral("Start"), this);
    m_logs = actionButton(QStringLiteral("logs"), QStringLiteral("Logs"), this);
    m_resync = actionButton(QStringLiteral("resync"), QStringLiteral("Force resync"), this);
    m_deleteLock = actionButton(QStringLiteral("unlock"), QStringLiteral("Delete lock"), this);
    for (QToolButton *button : { m_modify, m_delete, m_startStop, m_logs, m_resync, m_deleteLock })
        actions->addWidget(button);
    actions->addStretch(1);
    layout->addLayout(actions);
    // Depends only on the services passed in, which do not change later, so refresh() does not
    // need to repeat it.
    m_logs->setVisible(bool(m_services.openRoute));

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_failure = new QLabel(this);
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette error = m_failure->palette();
    error.setColor(QPalette::WindowText, QColor(0xd3, 0x2f, 0x2f));
    m_failure->setPalette(error);
    layout->addWidget(m_failure);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    connect(m_modify, &QToolButton::clicked, this, &SyncTaskListCard::modify);
    // Discarding the returned future does not cancel the chain behind it.
    connect(m_delete, &QToolButton::clicked, this, [this] { (void)deleteTask(); });
    // The choice is made at click time from the same flag that refresh() uses for the icon, so the
    // button does what it shows.
    connect(m_startStop, &QToolButton::clicked, this, [this] { (void)(m_task.enabled ? stop() : start()); });
    connect(m_logs, &QToolButton::clicked, this, [this] {
        if (m_services.openRoute)
            m_services.openRoute(QStringLiteral("/logs/") + syncTaskId(m_task));
    });
    connect(m_resync, &QToolButton::clicked, this, [this] { (void)forceResync(); });
    connect(m_deleteLock, &QToolButton::clicked, this, [this] { (void)deleteLock(); });
    if (m_services.manager)
        connect(m_services.manager, &SyncManager::changed, this, &SyncTaskListCard::refresh);
    if (m_services.settings)
        connect(m_services.settings, &AppSettings::changed, this, &SyncTaskListCard::refresh);
    refresh();
}

QString SyncTaskListCard::headerText() const
{
    // Mode and interval are joined without a separator because the interval text already begins
    // with " · ".
    return m_source->text() + QLatin1Char('\n') + m_mode->text() + m_every->text() + QLatin1Char('\n')
        + m_destination->text();
}

// Undoes the joins made in refresh(). The empty checks matter because splitting an empty string
// gives one empty line instead of none. A failure contributes at least two lines, as its text has
// a line break after "times."
QStringList SyncTaskListCard::statusLines() const
{
    QStringList lines;
    if (!m_status->text().isEmpty())
        lines += m_status->text().split(QLatin1Char('\n'));
    if (!m_failure->text().isEmpty())
        lines += m_failure->text().split(QLatin1Char('\n'));
    return lines;
}

// Derives all changing widgets from the task copy, the manager and the settings, and alters none
// of them, so it can be called at any time. The last outcomes come from the card's copy, so a
// newer result shows only on a card built from a newer task.
void SyncTaskListCard::refresh()
{
    const bool running = m_services.manager && m_services.manager->isRunning(m_task);
    m_spinner->setVisible(running);
    m_spinnerSpace->setVisible(!running);
    const std::chrono::seconds interval = syncInterval(m_task);
    QString every = QStringLiteral(" · Every: ") + humanizeInterval(interval);
    if (!m_task.enabled)
        every += QStringLiteral(" · Stopped");
    m_every->setText(every);
    // Whole minutes, rounded down: 5400 seconds give "90 min" and 90 seconds give "1 min".
    m_every->setToolTip(QString::number(interval.count() / 60) + QStringLiteral(" min"));

    m_startStop->setIcon(syncIcon(m_task.enabled ? QStringLiteral("stop") : QStringLiteral("play")));
    const QString startStop = m_task.enabled ? QStringLiteral("Stop") : QStringLiteral("Start");
    m_startStop->setToolTip(startStop);
    m_startStop->setAccessibleName(startStop);
    const bool twoWay = m_task.mode == SyncModeRclone::bisync;
    m_resync->setVisible(twoWay);
    m_resync->setEnabled(!running);
    // Both parts are needed: one-way tasks may have no lock path, and deleteLock() hands the cache
    // folder to the deletion as its limit.
    m_deleteLock->setVisible(bisyncLockFilePath(m_task).has_value() && !m_services.rcloneCacheDir.isEmpty());
    m_deleteLock->setEnabled(!running);

    // One reading serves all the relative times below, so the lines agree with each other.
    const QDateTime now = m_services.manager ? m_services.manager->now() : QDateTime::currentDateTimeUtc();
    QStringList lines;
    if (m_task.lastSynced)
        lines.append(QStringLiteral("Last successful sync was ") + syncRelativeTime(*m_task.lastSynced, now)
            + QStringLiteral(" at ") + syncDateText(*m_task.lastSynced));
    // The last try is listed only when it failed; after a success the line above already tells the
    // story.
    if (m_task.lastExecuted && m_task.error)
        lines.append(QStringLiteral("Last try was ") + syncRelativeTime(*m_task.lastExecuted, now)
            + QStringLiteral(" at ") + syncDateText(*m_task.lastExecuted));
    // A next try is promised only if something will start it: scheduling switched on, the task
    // enabled and a manager present. During a run the line is left out.
    const bool scheduling = m_services.settings && m_services.settings->startSyncAfterAppStarts();
    if (scheduling && m_task.enabled && !running && m_services.manager) {
        // Read after the next time: a task due now gets a next time of the manager's own "now",
        // which a reading taken before it would put in the future.
        const QDateTime next = m_services.manager->nextSyncTime(m_task);
        if (next <= m_services.manager->now())
            lines.append(QStringLiteral("Next try due now"));
        else
            lines.append(QStringLiteral("Next try ") + syncRelativeTime(next, now) + QStringLiteral(" at ")
                + syncDateText(next));
    }
    m_status->setText(lines.join(QLatin1Char('\n')));
    m_status->setVisible(!lines.isEmpty());

    QStringList failure;
    if (m_task.error) {
        // The prefixes come off in this order, so "Exception: Error: timeout" becomes "timeout",
        // while "Error: Exception: timeout" keeps its second prefix.
        const QString text = removePrefix(
            removePrefix(*m_task.error, QStringLiteral("Exception: ")), QStringLiteral("Error: "));
        failure.append(QStringLiteral("Failed ") + QString::number(m_task.failureCount.value_or(0))
            + QStringLiteral(" times.\nLast error: ") + text);
    }
    // Independent of the error, so a task can show both, with the conflict last.
    if (m_task.conflict.value_or(false))
        failure.append(QStringLiteral("Conflict"));
    m_failure->setText(failure.join(QLatin1Char('\n')));
    m_failure->setVisible(!failure.isEmpty());
}

// Loads the task into the model's shared edit state before the dialog is created, because the
// dialog edits that state and not a copy of its own. Without a model there is nothing to edit in,
// and the click does nothing.
void SyncTaskListCard::modify()
{
    if (!m_services.model)
        return;
    m_services.model->editState() = SyncTaskEditState::fromTask(m_task);
    // The parent is the window, not the card, so a list reload that removes the card does not take
    // the open dialog with it.
    auto *dialog = new SyncTaskDialog(m_task, m_services, m_table, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SyncTasksModel> model = m_services.model;
    const bool clears = m_table.clearsEditorAfterModify;
    // Emitted on both saving and cancelling. The handler captures no card, only the guarded model
    // and the flag, so it still works when the card has gone.
    connect(dialog, &QDialog::finished, dialog, [model, clears](int) {
        if (model && clears)
            model->clearSyncDialogState();
    });
    // Returns at once, which is why the clean-up hangs on the finished signal and does not follow
    // this call.
    dialog->open();
}

// True means that the user agreed, not that the transfer has already ended: the stop request is
// sent without waiting for it. Closing the dialog without an answer counts as no.
QFuture<bool> SyncTaskListCard::confirmStopSync()
{
    QPointer<SyncTaskListCard> self(this);
    // Taken before the dialog opens, so the answer can be handled without the card.
    const QString key = syncTaskKey(m_task);
    SyncManager *manager = m_services.manager;
    QPointer<SyncManager> guard(manager);
    return chainAfter(showConfirmDialog(this, QStringLiteral("Stop"),
                          QStringLiteral("Sync is currently running. Would you like to stop it?"),
                          QStringLiteral("Stop transfer?")),
        appContextObject(), [guard, key](std::optional<bool> answer) {
            const bool stop = answer.value_or(false);
            if (stop && guard)
                (void)guard->stopSyncGroup(key);
            return QtFuture::makeReadyFuture(stop);
        });
}

// Asks once for the deletion and, if the task is running, a second time for stopping the transfer.
// Refusing either leaves the entry and its watcher as they are.
QFuture<void> SyncTaskListCard::deleteTask()
{
    QPointer<SyncTaskListCard> self(this);
    return chainAfter(
        showConfirmDialog(this, QStringLiteral("Delete"),
            QStringLiteral("Would you like to delete the sync entry?"), QStringLiteral("Are you sure?")),
        this, [self](std::optional<bool> answer) {
            if (!self || !answer.value_or(false))
                return readyVoid();
            // Owns copies of all it needs, because the reload it triggers can destroy this card.
            // The watcher is stopped before the row goes, so that it does not start a run for a
            // deleted entry.
            auto remove
                = [task = self->m_task, services = self->m_services, table = self->m_table]() mutable {
                      if (services.manager)
                          services.manager->stopSyncWatcher(task);
                      return chainAfter(table.table.deleteSyncTask(task.sourceRemote, task.dstRemote),
                          appContextObject(), [table]() {
                              if (table.reload)
                                  (void)table.reload();
                              showToast(QStringLiteral("Entry deleted successfully"));
                              return readyVoid();
                          });
                  };
            // Checked after the first answer, since a run can begin or end while the dialog is
            // open.
            const bool running
                = self->m_services.manager && self->m_services.manager->isRunning(self->m_task);
            if (!running)
                return remove();
            return chainAfter(self->confirmStopSync(), appContextObject(), [remove](bool yes) mutable {
                if (!yes) {
                    showWarningToast(QStringLiteral("Transfer must be stopped before it can be deleted"));
                    return readyVoid();
                }
                return remove();
            });
        });
}

// Enables the task in the table, starts its watcher, and only then asks whether to run it now. The
// table row is found by source and destination together. If the user chooses "Now", the returned
// future lasts as long as that run.
QFuture<void> SyncTaskListCard::start()
{
    QPointer<SyncTaskListCard> self(this);
    SyncTask task = m_task;
    auto services = m_services;
    auto table = m_table;
    return chainAfter(table.table.setSyncTaskEnabled(task.sourceRemote, task.dstRemote, true),
        appContextObject(), [self, task, services, table]() mutable {
            // The copy still holds the old flag, and the watcher is given this copy.
            task.enabled = true;
            if (services.manager)
                services.manager->startSyncWatcher(task);
            if (table.reload)
                (void)table.reload();
            // The reload was started but not awaited, so the present card is switched to "Stop" by
            // hand if it still exists.
            if (self) {
                self->m_task.enabled = true;
                self->refresh();
            }
            if (self && services.model)
                services.model->markEnabled(task);
            return chainAfter(
                showConfirmDialog(self, QStringLiteral("Now"),
                    QStringLiteral("Would you like to start now or wait until schedule is met?"),
                    QStringLiteral("Start syncing"), ConfirmDialogOptions { QStringLiteral("Wait"), {} }),
                appContextObject(), [task, services](std::optional<bool> answer) {
                    // "Wait" and closing the dialog both leave the first run to the watcher
                    // started above.
                    if (answer.value_or(false) && services.manager)
                        return services.manager->runSyncTask(task);
                    return readyVoid();
                });
        });
}

// Halts the schedule first, then stores the disabled state. A transfer under way is a separate
// matter: the user is asked about it last, and answering no lets it finish while the task stays
// stopped.
QFuture<void> SyncTaskListCard::stop()
{
    QPointer<SyncTaskListCard> self(this);
    SyncTask task = m_task;
    if (m_services.manager)
        m_services.manager->stopSyncWatcher(task);
    auto table = m_table;
    SyncManager *manager = m_services.manager;
    return chainAfter(table.table.setSyncTaskEnabled(task.sourceRemote, task.dstRemote, false),
        appContextObject(), [self, task, table, manager]() {
            if (table.reload)
                (void)table.reload();
            if (self && manager && manager->isRunning(task))
                return asVoid(self->confirmStopSync());
            return readyVoid();
        });
}

// Runs the task once with a resync. The request is set on the card's copy and handed to the
// manager; nothing is written to the table here. It does nothing without a manager or during a
// run.
QFuture<void> SyncTaskListCard::forceResync()
{
    if (!m_services.manager || m_services.manager->isRunning(m_task))
        return readyVoid();
    QPointer<SyncTaskListCard> self(this);
    QFuture<std::optional<bool>> confirmed = showConfirmDialog(this, QStringLiteral("Run"),
        QStringLiteral(
            "This runs two-way sync with \"--resync\" flag and should be used only if initial run has "
            "failed, you've faced some unrecoverable error or if you want to simply start over "
            "again.\n\nThis mode isn't intended for conflict resolution, as in that case data loss may "
            "happen. \n\nRefer to documentation: ")
            + QLatin1String(kBisyncDocsUrl),
        QStringLiteral("Force resync"));
    return chainAfter(confirmed, appContextObject(), [self](std::optional<bool> answer) {
        if (!self || !answer.value_or(false) || !self->m_services.manager)
            return readyVoid();
        self->m_task.resyncRequested = true;
        return self->m_services.manager->runSyncTask(self->m_task, true);
    });
}

// Refuses while the task runs, because the lock then belongs to the live run. The path and cache
// folder are copied up front, so the step after the dialog needs no card.
QFuture<void> SyncTaskListCard::deleteLock()
{
    const std::optional<QString> lock = bisyncLockFilePath(m_task);
    if (!lock || (m_services.manager && m_services.manager->isRunning(m_task)))
        return readyVoid();
    const QString cacheDir = m_services.rcloneCacheDir;
    QFuture<std::optional<bool>> confirmed = showConfirmDialog(this, QStringLiteral("Delete"),
        QStringLiteral(
            "It seems that your two-way sync hasn't finished gracefully. Are you sure you want to delete "
            "a lock file?\n\nFile: ")
            + *lock,
        QStringLiteral("Delete lock"));
    return chainAfter(confirmed, appContextObject(), [lock, cacheDir](std::optional<bool> answer) {
        if (!answer.value_or(false))
            return readyVoid();
        // Has to be read before the deletion, as the file is absent afterwards in either case. A
        // lock that had already gone thus brings no "Lock deleted" message.
        const bool existed = QFileInfo::exists(*lock);
        if (const auto failure = deleteBisyncLockFile(*lock, cacheDir))
            showErrorToast(QStringLiteral("Failed to delete lock. ") + *failure);
        else if (existed)
            showToast(QStringLiteral("Lock deleted"));
        return readyVoid();
    });
}

} // namespace halvane
