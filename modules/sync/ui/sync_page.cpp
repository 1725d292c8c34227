/*
 * Builds the sync page, which shows the stored tasks as cards, and the dialog with rclone's raw
 * statistics. The page keeps no tasks of its own: a changed() from the shared SyncTasksModel runs
 * rebuild(), which discards the cards and picks spinner, empty message or list. Cards and the
 * new-task dialog receive a callback that reloads the model, and that leads back to rebuild().
 * Statistics are fetched asynchronously through a service function, and their dialog opens once
 * they arrive. Without a model the page stays on the empty message.
 */
#include "sync/ui/sync_page.h"

#include "core/util/when_finished.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/window/page_app_bar.h"
#include "shell/ui/window/svg_icon.h"
#include "sync/sync_manager.h"
#include "sync/sync_tasks_model.h"
#include "sync/ui/sync_icon.h"
#include "sync/ui/sync_task_dialog.h"
#include "sync/ui/sync_task_list_card.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The buttons show only an icon, so the tooltip text also serves as the name for screen readers.
QToolButton *barButton(const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(syncIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

SyncRawStatsDialog::SyncRawStatsDialog(const QJsonObject &stats, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sync raw stats"));
    setAccessibleName(QStringLiteral("Sync raw stats"));
    setMinimumSize(520, 420);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Sync raw stats"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *help = new QToolButton(this);
    help->setIcon(syncIcon(QStringLiteral("help")));
    help->setToolTip(QStringLiteral("core/stats documentation"));
    help->setAccessibleName(QStringLiteral("core/stats documentation"));
    help->setAutoRaise(true);
    auto *head = new QHBoxLayout;
    head->addWidget(title, 1);
    head->addWidget(help);
    layout->addLayout(head);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QStringLiteral("Statistics"));
    // The text is a snapshot made once; newer numbers need a new dialog.
    m_text->setPlainText(QString::fromUtf8(QJsonDocument(stats).toJson(QJsonDocument::Indented)));
    layout->addWidget(m_text, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    // Close has the reject role, so the button box reports it through rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QToolButton::clicked, this, [] { launchUrlSafely(QLatin1String(kCoreStatsDocsUrl)); });
}

QString SyncRawStatsDialog::statsText() const
{
    return m_text->toPlainText();
}

SyncPage::SyncPage(const SyncUiServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setAccessibleName(QStringLiteral("Sync"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new PageAppBar(QStringLiteral("Sync"), PageAppBar::Leading::back, this);
    m_rawStats = barButton(QStringLiteral("stats"), QStringLiteral("Display raw sync stats"), bar);
    m_newTask = barButton(QStringLiteral("add"), QStringLiteral("Configure new sync"), bar);
    // An empty function means that there is no source of statistics, so the button is hidden;
    // openRawStats() checks again because it is public.
    m_rawStats->setVisible(bool(m_services.rawStats));
    bar->addAction(m_rawStats);
    bar->addAction(m_newTask);
    layout->addWidget(bar);

    // Positions carry meaning: 0 spinner, 1 empty message, 2 list. rebuild(), showsEmptyState()
    // and showsProgress() rely on them, so a further page belongs at the end.
    m_stack = new QStackedWidget(this);
    auto *progress = new QWidget(m_stack);
    auto *progressLayout = new QVBoxLayout(progress);
    progressLayout->addStretch(1);
    progressLayout->addWidget(new LoadingSpinner(progress), 0, Qt::AlignCenter);
    progressLayout->addStretch(1);
    m_stack->addWidget(progress);
    m_stack->addWidget(new EmptyStateMessage(
        EmptyStateOptions { QStringLiteral("No sync configurations"),
            QStringLiteral("Use top-right icon to configure a new sync"), {}, {}, {}, {}, false },
        m_stack));
    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("scrollControllerSyncSettingsRclone"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listHolder = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listHolder);
    m_list->addStretch(1);
    scroll->setWidget(m_listHolder);
    m_stack->addWidget(scroll);
    layout->addWidget(m_stack, 1);

    connect(m_newTask, &QToolButton::clicked, this, &SyncPage::openNewTaskDialog);
    connect(m_rawStats, &QToolButton::clicked, this, &SyncPage::openRawStats);
    if (m_services.model) {
        // setModes() and loadSyncTasks() both emit changed() before they return, so rebuild()
        // already runs inside this constructor. The stack and the list layout must therefore exist
        // before this point.
        connect(m_services.model, &SyncTasksModel::changed, this, &SyncPage::rebuild);
        m_services.model->setModes(
            { SyncModeRclone::copy, SyncModeRclone::sync, SyncModeRclone::move, SyncModeRclone::bisync });
        // With qApp as context the toast handler is not tied to the lifetime of this page.
        m_services.model->loadSyncTasks().onFailed(
            qApp, [](const std::exception &error) { showErrorToast(QString::fromUtf8(error.what())); });
    }
    // Covers the case without a model, where no signal arrives.
    rebuild();
}

bool SyncPage::showsEmptyState() const
{
    return m_stack->currentIndex() == 1;
}

bool SyncPage::showsProgress() const
{
    return m_stack->currentIndex() == 0;
}

void SyncPage::rebuild()
{
    // loadSyncTasks() emits changed() before it returns, so a card that asks for a reload may
    // still be running its own code here; deleteLater() keeps it alive until the event loop takes
    // over.
    for (SyncTaskListCard *card : m_cards)
        card->deleteLater();
    m_cards.clear();
    if (!m_services.model) {
        m_stack->setCurrentIndex(1);
        return;
    }
    // Loading is tested before the list, because the model keeps its previous tasks during a
    // reload and these would otherwise be drawn as current.
    if (m_services.model->loading()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    const QList<SyncTask> &tasks = m_services.model->tasks();
    if (tasks.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    // The weak pointer turns a reload after the model's end into a finished future.
    SyncCardTable table { m_services.model->table(), [model = QPointer<SyncTasksModel>(m_services.model)] {
                             return model ? model->loadSyncTasks() : QtFuture::makeReadyFuture();
                         } };
    int index = 0;
    for (const SyncTask &task : tasks) {
        auto *card = new SyncTaskListCard(task, m_services, table, m_listHolder);
        // The index counts from 0, so cards keep the list order and land ahead of the stretch and
        // of old cards that await deletion.
        m_list->insertWidget(index++, card);
        m_cards.append(card);
    }
    m_stack->setCurrentIndex(2);
}

void SyncPage::openNewTaskDialog()
{
    if (!m_services.model)
        return;
    SyncCardTable table { m_services.model->table(), [model = QPointer<SyncTasksModel>(m_services.model)] {
                             return model ? model->loadSyncTasks() : QtFuture::makeReadyFuture();
                         } };
    auto *dialog = new SyncTaskDialog(std::nullopt, m_services, table, window());
    // open() returns at once, so the dialog outlives this method and has to free itself when it is
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SyncPage::openRawStats()
{
    if (!m_services.rawStats)
        return;
    QPointer<SyncPage> self(this);
    whenFinished(
        m_services.rawStats(), this,
        [self](const QJsonObject &stats) {
            // The page may be gone when the reply comes; then no dialog is opened, as there is no
            // window to attach it to.
            if (!self)
                return;
            auto *dialog = new SyncRawStatsDialog(stats, self->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        },
        [](const QString &error) { showErrorToast(error); });
}

} // namespace halvane
