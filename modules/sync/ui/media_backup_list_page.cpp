/*
 * Shows the media backup rows as cards and reloads them on request. The page listens to its
 * model's changed() and rebuilds its cards from the list, choosing between spinner, empty message
 * and list. The model announces only the end of a read, so the page draws its first state itself.
 * New backups go through the sync editor, which works on the sync model and not on this page's
 * model.
 */
#include "sync/ui/media_backup_list_page.h"

#include "core/util/when_finished.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/window/page_app_bar.h"
#include "shell/ui/window/svg_icon.h"
#include "sync/sync_tasks_model.h"
#include "sync/ui/sync_icon.h"
#include "sync/ui/sync_task_dialog.h"
#include "sync/ui/sync_task_list_card.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

MediaBackupTasksModel::MediaBackupTasksModel(SyncSettingsTable table, QObject *parent)
    : QObject(parent)
    , m_table(std::move(table))
{ }

QFuture<void> MediaBackupTasksModel::reloadMediaBackupConfigs()
{
    // No changed() goes out here: a listening page keeps its old cards until the read ends,
    // although tasks() is already empty.
    m_loading = true;
    m_tasks.clear();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QPointer<MediaBackupTasksModel> self(this);
    whenFinished(
        readSyncTasks(m_table), this,
        [self, promise](const QList<SyncTask> &tasks) {
            if (self) {
                self->m_tasks = tasks;
                self->m_loading = false;
                Q_EMIT self->changed();
            }
            promise->finish();
        },
        [self, promise](const QString &error) {
            if (self) {
                // The list was emptied at the start, so after a failed read the page shows the
                // empty message.
                self->m_loading = false;
                Q_EMIT self->changed();
            }
            promise->setException(std::make_exception_ptr(std::runtime_error(error.toStdString())));
            promise->finish();
        });
    return promise->future();
}

MediaBackupListPage::MediaBackupListPage(
    MediaBackupTasksModel *model, const SyncUiServices &services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(services)
{
    setAccessibleName(QStringLiteral("Media backup"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new PageAppBar(QStringLiteral("Media backup"), PageAppBar::Leading::back, this);
    m_newBackup = new QToolButton(bar);
    m_newBackup->setIcon(syncIcon(QStringLiteral("add")));
    m_newBackup->setIconSize(QSize(22, 22));
    m_newBackup->setToolTip(QStringLiteral("Configure new backup"));
    m_newBackup->setAccessibleName(QStringLiteral("Configure new backup"));
    m_newBackup->setAutoRaise(true);
    bar->addAction(m_newBackup);
    layout->addWidget(bar);

    // rebuild() and showsEmptyState() go by position, so the order of the addWidget() calls
    // counts: 0 spinner, 1 empty message, 2 list.
    m_stack = new QStackedWidget(this);
    auto *progress = new QWidget(m_stack);
    auto *progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(new LoadingSpinner(progress), 0, Qt::AlignCenter);
    m_stack->addWidget(progress);
    m_stack->addWidget(new EmptyStateMessage(
        EmptyStateOptions { QStringLiteral("No media backup configurations"),
            QStringLiteral("Use top-right icon to configure a new backup"), {}, {}, {}, {}, false },
        m_stack));
    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("scrollControllerMediaBackup"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listHolder = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listHolder);
    // The stretch stays last and pushes the cards to the top; rebuild() inserts in front of it.
    m_list->addStretch(1);
    scroll->setWidget(m_listHolder);
    m_stack->addWidget(scroll);
    layout->addWidget(m_stack, 1);

    // "Configure new backup" opens the sync editor, which stores into the sync table.
    connect(m_newBackup, &QToolButton::clicked, this, [this] {
        if (!m_services.model)
            return;
        // The callback may run after the sync model is gone; the weak pointer then gives a
        // finished future instead of a call on a dead object.
        SyncCardTable table { m_services.model->table(),
            [model = QPointer<SyncTasksModel>(m_services.model)] {
                return model ? model->loadSyncTasks() : QtFuture::makeReadyFuture();
            } };
        auto *dialog = new SyncTaskDialog(std::nullopt, m_services, table, window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    m_newBackup->setVisible(m_services.model != nullptr);
    if (m_model) {
        connect(m_model, &MediaBackupTasksModel::changed, this, &MediaBackupListPage::rebuild);
        m_model->reloadMediaBackupConfigs().onFailed(
            qApp, [](const std::exception &error) { showErrorToast(QString::fromUtf8(error.what())); });
    }
    // Needed even with a model, because the reload emits nothing at its start: this call brings up
    // the spinner, or the empty message when there is no model.
    rebuild();
}

bool MediaBackupListPage::showsEmptyState() const
{
    return m_stack->currentIndex() == 1;
}

void MediaBackupListPage::rebuild()
{
    // A card may have set off this rebuild itself, so its deletion is left to the event loop and
    // does not happen under its own running code.
    for (SyncTaskListCard *card : m_cards)
        card->deleteLater();
    m_cards.clear();
    // The list is also empty during a load, so loading() must be false before an empty list counts
    // as "no backups".
    if (!m_model || (!m_model->loading() && m_model->tasks().isEmpty())) {
        m_stack->setCurrentIndex(1);
        return;
    }
    if (m_model->loading()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    SyncCardTable table { m_model->table(),
        [model = QPointer<MediaBackupTasksModel>(m_model)] {
            return model ? model->reloadMediaBackupConfigs() : QtFuture::makeReadyFuture();
        },
        false };
    int index = 0;
    for (const SyncTask &task : m_model->tasks()) {
        auto *card = new SyncTaskListCard(task, m_services, table, m_listHolder);
        // Replaced cards can stay in the layout until their deferred deletion; counting from 0
        // puts the new ones ahead of them, in list order.
        m_list->insertWidget(index++, card);
        m_cards.append(card);
    }
    m_stack->setCurrentIndex(2);
}

} // namespace halvane
