/*
 * Shows the log records of the whole app or of one logger, and lets the user copy, export or clear
 * them. The constructor builds the widgets and then starts a read of the database; results come
 * back through futures and go into the model, which the list displays. Clearing and exporting work
 * on the table and not on the rows shown. An event filter on the title label and the list's
 * viewport handles the two hidden title actions and the new layout after a change of width.
 */
#include "shell/ui/pages/logs_page.h"

#include "core/util/when_finished.h"

#include "core/logging/log_csv.h"
#include "core/logging/logger.h"
#include "core/logging/logging.h"
#include "core/startup/startup_sequence.h"
#include "rclone/daemon/rclone_bridge.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/share_exported_file.h"
#include "shell/ui/pages/log_records_model.h"
#include "shell/ui/window/page_app_bar.h"
#include "shell/ui/window/svg_icon.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

// Without an open database this gives a finished future with no rows, so callers need no separate
// path for that case.
QFuture<QList<Log>> readRows(const std::optional<QString> &loggerName)
{
    const auto database = appDatabase();
    if (!database)
        return QtFuture::makeReadyFuture(QList<Log>());
    return loggerName ? database->readLogsOfContext(*loggerName) : database->readAllLogs();
}

} // namespace

void exportLogsCsv(const std::optional<QString> &loggerName)
{
    // The time in the name is that of the request, taken before the read starts. The continuation
    // runs in the application object's thread and holds no page, so an export goes on after the
    // page is closed. The logger's name is applied by logsToCsv(), since the read takes all rows.
    const QString fileName = logExportFileName(QDateTime::currentDateTime());
    // Every row again, not the shown list: the export has what the table has now.
    readRows(std::nullopt).then(qApp, [fileName, loggerName](const QList<Log> &rows) {
        (void)shareExportedFile(fileName, QStringLiteral("Logs were exported to the Downloads folder."),
            logsToCsv(rows, loggerName));
    });
}

LogsPage::LogsPage(std::optional<QString> loggerName, QWidget *parent)
    : QWidget(parent)
    , m_loggerName(std::move(loggerName))
{
    setObjectName(QStringLiteral("logsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("Logs"), PageAppBar::Leading::back, this);
    // A label has no click signals, so its mouse events are caught in eventFilter(). From here on
    // the filter can run while m_list is still null, which is why it tests that pointer.
    m_bar->titleLabel()->installEventFilter(this);
    m_bar->titleLabel()->setToolTip(m_loggerName ? QStringLiteral("Logs of ") + *m_loggerName : QString());
    m_clear = new QPushButton(svgIcon(QStringLiteral("clear")), QStringLiteral("Clear logs"), m_bar);
    m_clear->setObjectName(QStringLiteral("logsClear"));
    m_share = new QPushButton(svgIcon(QStringLiteral("share")), QStringLiteral("Share logs"), m_bar);
    m_share->setObjectName(QStringLiteral("logsShare"));
    m_bar->addAction(m_clear);
    m_bar->addAction(m_share);
    outer->addWidget(m_bar);

    m_model = new LogRecordsModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("logsList"));
    m_list->setModel(m_model);
    // A view does not own its delegate; the list as parent deletes it.
    m_list->setItemDelegate(new LogRecordDelegate(m_list));
    // Wrapped messages can make a row very tall; scrolling by whole items would jump past parts of
    // it.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAccessibleName(QStringLiteral("Log records"));
    // The viewport is watched and not the list, because its width is the one the rows wrap at.
    m_list->viewport()->installEventFilter(this);
    outer->addWidget(m_list, 1);

    // Rows are painted, not text fields: Ctrl+C copies the selected records.
    auto *copy = new QShortcut(QKeySequence::Copy, m_list);
    // Copies the display text, such as "#3 Sync started", one record to a line, without the logger
    // and time of the subtitle.
    connect(copy, &QShortcut::activated, this, [this] {
        QStringList lines;
        const auto rows = m_list->selectionModel()->selectedRows();
        for (const auto &index : rows)
            lines << index.data(Qt::DisplayRole).toString();
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    });
    connect(m_clear, &QPushButton::clicked, this, &LogsPage::confirmClearLogs);
    // Sharing keeps to this page's logger, while clearing takes the rows of all loggers.
    connect(m_share, &QPushButton::clicked, this, [this] { exportLogsCsv(m_loggerName); });
    loadLogRecords();
}

void LogsPage::loadLogRecords()
{
    // The signal follows the model update, so a listener finds the rows in place. It is sent for
    // an empty result too.
    whenFinished(readRows(m_loggerName), this, [this](const QList<Log> &rows) {
        m_model->setRecords(rows);
        Q_EMIT recordsLoaded();
    });
}

void LogsPage::clearAllLogs()
{
    QPointer<LogsPage> self(this);
    const auto database = appDatabase();
    if (!database) {
        // An empty list, not an absent one: the page counts as loaded with nothing in it.
        m_model->setRecords(QList<Log>());
        return;
    }
    // The rows stay visible until the table has been cleared. The guarded pointer covers a page
    // deleted in the meantime.
    whenFinished(database->clearLogs(), this, [self] {
        if (self)
            self->m_model->setRecords(QList<Log>());
    });
}

void LogsPage::confirmClearLogs()
{
    whenFinished(showConfirmDialog(this, QStringLiteral("Clear"),
                     QStringLiteral("This deletes the log records of every logger. They cannot be restored."),
                     QStringLiteral("Clear logs")),
        this, [this](const std::optional<bool> &confirmed) {
            // An absent answer compares unequal to true, just like a plain no, so both leave the
            // records alone.
            if (confirmed == true)
                clearAllLogs();
        });
}

// Asks rclone for its version on a pool thread, so the window keeps responding while the call
// waits. The worker touches no widget; the dialog is built in the callback after the reply has
// arrived.
void LogsPage::showRcloneVersion()
{
    QPointer<LogsPage> self(this);
    const auto version = QtConcurrent::run(
        [] { return callRcloneRpc(getRcloneBridge(), QStringLiteral("core/version")).reply; });
    whenFinished(
        version, this,
        [self](const QJsonObject &reply) {
            // The page may have been closed while the call was running; then no dialog appears.
            if (!self)
                return;
            // The parent is the window and not the page, so the dialog outlives a change of page.
            // It frees itself on closing, and open() returns at once without a nested event loop.
            auto *dialog = new QDialog(self->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowTitle(QStringLiteral("Rclone version"));
            auto *layout = new QVBoxLayout(dialog);
            auto *text = new QLabel(QStringLiteral("Rclone version: \n")
                    + QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Indented)),
                dialog);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            layout->addWidget(text);
            auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
            connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
            layout->addWidget(buttons);
            dialog->open();
        },
        [](const QString &error) {
            // The screen stays as it was; the reason only reaches the log.
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .warning(QStringLiteral("Rclone version failed"), error);
        });
}

// Looks for test.txt in the home folder, taken from HOME or, when that is unset or empty, from
// USERPROFILE. With HOME as /home/me the path is /home/me/test.txt. The outcome is written to the
// console, and the tray icon changes only when the file exists and an action was set.
void LogsPage::homeFolderTest()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty()) {
        writeConsoleLine(QStringLiteral("Cannot determine user home directory."));
        return;
    }
    const QFileInfo file(home + QStringLiteral("/test.txt"));
    if (!file.exists()) {
        writeConsoleLine(QStringLiteral("File path: null"));
        return;
    }
    if (m_setTrayIcon)
        m_setTrayIcon(file.absoluteFilePath());
    writeConsoleLine(QStringLiteral("File path: ") + file.absoluteFilePath());
}

// Returning true ends the handling of the two title actions here. Other events, the resize
// included, go on to their widget.
bool LogsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar->titleLabel()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            showRcloneVersion();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) {
            homeFolderTest();
            return true;
        }
    }
    // Row heights follow the width (messages wrap): lay the rows out again when it changes, or the
    // view keeps heights measured at another width and rows overlap.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize
        && static_cast<QResizeEvent *>(event)->oldSize().width() != m_list->viewport()->width())
        QMetaObject::invokeMethod(m_list, &QListView::doItemsLayout, Qt::QueuedConnection);
    // A resize reaches this line as well, so the viewport still handles it; the queued layout runs
    // on a later turn of the event loop, when the new size is in effect.
    return QWidget::eventFilter(watched, event);
}

} // namespace halvane
