/*
 * Builds the sync task editor and the small dialogs that open from it. The widgets are not the
 * store: changes go into the model's edit state through edit(), and refresh() redraws the widgets
 * from that state, also when the model signals a change. Folder pickers and questions answer
 * through futures, so their continuations check that the dialog still exists before touching it.
 * Saving turns the state into a new or updated task and writes it to the table; only after that
 * write succeeds are the manager and the table view told, the edit state cleared and the dialog
 * closed.
 */
#include "sync/ui/sync_task_dialog.h"

#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/svg_icon.h"
#include "sync/future_chain.h"
#include "sync/sync_job.h"
#include "sync/sync_manager.h"
#include "sync/sync_tasks_model.h"
#include "sync/sync_texts.h"
#include "sync/ui/sync_icon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

const char kModesHelp[]
    = "Copy - copies files & directories, but doesn't delete anything.\n\nSync - mirrors files & "
      "directories, may "
      "perform delete in destination as necessary to make it identical with the source.\n\nMove - copies "
      "files & "
      "directories and deletes them from the source afterwards.\n\nTwo-way (experimental) - performs best "
      "effort "
      "two-way synchronization on files and directories, modifies an deletes in both source and destination. "
      "Refer to documentation: ";
const char kWatcherHelp[]
    = "It monitors local file changes and runs full sync.\n\nIt aims to supplement the sync schedule with "
      "real-time behavior, however it can't be relied on solely. Modifying more than one file at the time "
      "might "
      "miss some OS update notifications and will catch up during next sync run.\n\nThis tool is still being "
      "developed.\nWe would appreciate your feedback.";
const char kMaxDeleteHelp[]
    = "As a safety check, if greater than the 'Max delete' percent of files were deleted on either side, "
      "then "
      "two-way-way sync will abort with a warning message, without making any changes.\n\nOne way to trigger "
      "default limit is to rename a directory that contains more than half of your files. This would appear "
      "to "
      "two-way-way sync as a bunch of deleted files and a bunch of new files.\n\nThis safety check is "
      "intended to "
      "block two-way-way sync from deleting all of the files on both sides due to a temporary network access "
      "issue, or if the user had inadvertently deleted the files on one side or the other. To force the sync "
      "set "
      "a different/higher delete percentage limit, e.g. 'Max delete' 75 (allows up to 75% deletion).\nRefer "
      "to "
      "documentation: ";

QToolButton *infoButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(syncIcon(QStringLiteral("info")));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    return button;
}

// Adding the widgets to the layout makes them children of the box, whatever parent they were
// created with. Hiding the returned box therefore hides a label, its control and its help button
// together, which refresh() relies on. The trailing stretch keeps them packed at the leading edge.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return box;
}

QFuture<void> readyVoid()
{
    return QtFuture::makeReadyFuture();
}

// The dialog deletes itself when closed, so the pointer an open...() method returns is good only
// while the dialog is open. Window modality blocks the editor underneath, so its fields can't be
// used at the same time.
QDialog *smallDialog(QWidget *parent, const QString &title)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

} // namespace

// An empty task means a new one is being created; otherwise the given task is the one to update,
// and it is kept unchanged as the base for saving. The initial field values don't come from this
// argument but from the edit state, so the caller has to fill that beforehand. refresh() runs last
// because it touches nearly every widget made here.
SyncTaskDialog::SyncTaskDialog(
    std::optional<SyncTask> task, const SyncUiServices &services, SyncCardTable table, QWidget *parent)
    : QDialog(parent)
    , m_task(std::move(task))
    , m_services(services)
    , m_table(std::move(table))
{
    setWindowTitle(QStringLiteral("Configure sync"));
    setAccessibleName(QStringLiteral("Configure sync"));
    setModal(true);
    setMinimumWidth(520);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Configure sync"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    title->setFont(bold);
    layout->addWidget(title);

    m_sourceRemote = new QPushButton(QStringLiteral("Remote"), this);
    m_sourceRemote->setAccessibleName(QStringLiteral("Source remote"));
    m_sourceLocal = new QPushButton(QStringLiteral("Local"), this);
    m_sourceLocal->setAccessibleName(QStringLiteral("Source local"));
    layout->addWidget(
        row(this, { new QLabel(QStringLiteral("From:"), this), m_sourceRemote, m_sourceLocal }));
    m_sourceText = new QLabel(this);
    m_sourceText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sourceText->setWordWrap(true);
    layout->addWidget(m_sourceText);

    m_destinationRemote = new QPushButton(QStringLiteral("Remote"), this);
    m_destinationRemote->setAccessibleName(QStringLiteral("Destination remote"));
    m_destinationLocal = new QPushButton(QStringLiteral("Local"), this);
    m_destinationLocal->setAccessibleName(QStringLiteral("Destination local"));
    layout->addWidget(
        row(this, { new QLabel(QStringLiteral("To:"), this), m_destinationRemote, m_destinationLocal }));
    m_destinationText = new QLabel(this);
    m_destinationText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_destinationText->setWordWrap(true);
    layout->addWidget(m_destinationText);

    m_mode = new QComboBox(this);
    m_mode->setAccessibleName(QStringLiteral("Mode"));
    QList<SyncModeRclone> modes = m_services.model ? m_services.model->modes() : QList<SyncModeRclone> {};
    // Covers both a missing model and a model that offers no modes, so the box has entries in
    // either case.
    if (modes.isEmpty())
        modes = { SyncModeRclone::copy, SyncModeRclone::sync, SyncModeRclone::move, SyncModeRclone::bisync };
    // The enum value travels as item data, so refresh() and the handler below find a mode by value
    // and the order of the list is free to change.
    for (SyncModeRclone mode : modes)
        m_mode->addItem(syncModeLabel(mode), int(mode));
    QToolButton *modeHelp = infoButton(QStringLiteral("Sync modes"), this);
    layout->addWidget(row(this, { new QLabel(QStringLiteral("Mode:"), this), m_mode, modeHelp }));

    m_interval = new QPushButton(this);
    m_interval->setAccessibleName(QStringLiteral("Sync every"));
    layout->addWidget(row(this, { new QLabel(QStringLiteral("Sync every: "), this), m_interval }));

    m_constraints = new QPushButton(this);
    m_constraints->setAccessibleName(QStringLiteral("Constraints"));
    m_constraints->setIconSize(QSize(54, 18));
    layout->addWidget(row(this, { new QLabel(QStringLiteral("Constraints"), this), m_constraints }));

    m_filter = new QPushButton(QStringLiteral("Edit"), this);
    m_filter->setAccessibleName(QStringLiteral("Include/exclude filter"));
    layout->addWidget(row(this, { new QLabel(QStringLiteral("Include/exclude filter"), this), m_filter }));

    m_watcher = new QCheckBox(this);
    m_watcher->setAccessibleName(QStringLiteral("File watcher"));
    QToolButton *watcherHelp = infoButton(QStringLiteral("File watcher (beta)"), this);
    // Kept as a member so refresh() can hide the whole row for two-way sync.
    m_watcherRow = row(this, { new QLabel(QStringLiteral("File watcher"), this), m_watcher, watcherHelp });
    layout->addWidget(m_watcherRow);

    m_maxDelete = new QPushButton(this);
    m_maxDelete->setAccessibleName(QStringLiteral("Max delete"));
    m_maxDelete->setFlat(false);
    QToolButton *maxDeleteHelp = infoButton(QStringLiteral("Max delete"), this);
    m_maxDeleteRow
        = row(this, { new QLabel(QStringLiteral("Max delete: "), this), m_maxDelete, maxDeleteHelp });
    layout->addWidget(m_maxDeleteRow);

    layout->addStretch(1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    m_save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    m_save->setDefault(true);
    layout->addWidget(buttons);

    connect(m_sourceRemote, &QPushButton::clicked, this, [this] { (void)pickSource(true); });
    connect(m_sourceLocal, &QPushButton::clicked, this, [this] { (void)pickSource(false); });
    connect(m_destinationRemote, &QPushButton::clicked, this, [this] { (void)pickDestination(true); });
    connect(m_destinationLocal, &QPushButton::clicked, this, [this] { (void)pickDestination(false); });
    // activated() fires for a choice made by the user, not for the setCurrentIndex() call in
    // refresh(), so the two don't call each other in a loop. The refresh is needed because the
    // mode decides which rows are visible.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        edit().mode = SyncModeRclone(m_mode->itemData(index).toInt());
        refresh();
    });
    connect(modeHelp, &QToolButton::clicked, this, [this] {
        showInfo(QStringLiteral("Sync modes"), QLatin1String(kModesHelp) + QLatin1String(kBisyncDocsUrl));
    });
    connect(watcherHelp, &QToolButton::clicked, this,
        [this] { showInfo(QStringLiteral("File watcher (beta)"), QLatin1String(kWatcherHelp)); });
    connect(maxDeleteHelp, &QToolButton::clicked, this, [this] {
        showInfo(QStringLiteral("Max delete"),
            QLatin1String(kMaxDeleteHelp) + QLatin1String(kBisyncMaxDeleteDocsUrl));
    });
    connect(m_watcher, &QCheckBox::toggled, this, [this](bool on) { edit().fileWatcher = on; });
    connect(m_interval, &QPushButton::clicked, this, [this] { openIntervalDialog(); });
    connect(m_constraints, &QPushButton::clicked, this, [this] { openConstraintsDialog(); });
    connect(m_filter, &QPushButton::clicked, this, [this] { openFilterDialog(); });
    connect(m_maxDelete, &QPushButton::clicked, this, [this] { openMaxDeletePicker(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Save is not tied to accept(): the dialog has to stay open until the write has finished, and
    // saveSyncTaskDraft() closes it then.
    connect(m_save, &QPushButton::clicked, this, [this] { (void)saveSyncTaskDraft(); });
    // Picks up changes to the edit state made outside this dialog. With no model there is no such
    // signal, and the handlers' own refresh() calls do the work.
    if (m_services.model)
        connect(m_services.model, &SyncTasksModel::editStateChanged, this, &SyncTaskDialog::refresh);
    refresh();
}

// The one way in to the values being edited. It returns a reference into the model, so an
// assignment through it changes the shared state at once, long before Save.
SyncTaskEditState &SyncTaskDialog::edit() const
{
    // Stand-alone state for a dialog without a model. It is static, so all such dialogs share it
    // and its values last from one to the next.
    static SyncTaskEditState detached;
    return m_services.model ? m_services.model->editState() : detached;
}

void SyncTaskDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter in a field must not save half a task; Save is a deliberate click or Alt+S.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QDialog would answer Enter by clicking the default button, and that is Save.
        event->accept();
        return;
    }
    // Other keys keep their usual meaning, for example Escape, which rejects the dialog.
    QDialog::keyPressEvent(event);
}

// Redraws from the edit state and writes nothing back to it. Unset optionals are shown with a
// fallback but stay unset, so saving can still tell an untouched field from a chosen one. Those
// fallbacks need to match the ones used for a new task in saveSyncTaskDraft(), or the screen would
// promise something else than what is stored.
void SyncTaskDialog::refresh()
{
    const SyncTaskEditState &state = edit();
    m_sourceText->setText(state.source.value_or(QString()));
    m_sourceText->setVisible(state.source.has_value());
    m_destinationText->setText(state.destination.value_or(QString()));
    m_destinationText->setVisible(state.destination.has_value());
    const SyncModeRclone mode = state.mode.value_or(SyncModeRclone::copy);
    // findData() gives -1 for a mode that isn't in the list; the first entry is selected then
    // instead of leaving the box blank.
    m_mode->setCurrentIndex(std::max(0, m_mode->findData(int(mode))));
    const std::chrono::seconds interval = state.interval.value_or(kDefaultSyncInterval);
    m_interval->setText(humanizeInterval(interval));
    // Whole minutes, rounded down: 5400 seconds gives "90 min".
    m_interval->setToolTip(QString::number(interval.count() / 60) + QStringLiteral(" min"));

    // Three icons, each in the highlight colour while its constraint is on.
    const QColor on = palette().color(QPalette::Highlight);
    const QColor off = palette().color(QPalette::PlaceholderText);
    // Drawn at the screen's real pixel size to stay sharp. At a ratio of 1.5 the 54 by 18 strip
    // becomes 81 by 27 pixels, and setting the ratio on the pixmap lets the painting below keep
    // using the 54 by 18 coordinates.
    QPixmap icons(QSize(54, 18) * devicePixelRatioF());
    icons.setDevicePixelRatio(devicePixelRatioF());
    icons.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon; a pixmap must
        // not be copied while it is still being painted on.
        QPainter painter(&icons);
        const std::pair<const char *, bool> parts[] = { { "wifi", state.onlyWifi.value_or(true) },
            { "charging", state.onlyWhileCharging.value_or(false) },
            { "battery", state.onlyBatteryNotLow.value_or(true) } };
        // The icons sit at 0, 18 and 36, which fills the width of 54 exactly. A fourth constraint
        // would need a wider strip here and a larger icon size on the button.
        int x = 0;
        for (const auto &[name, active] : parts) {
            syncIcon(QLatin1String(name), active ? on : off).paint(&painter, QRect(x, 0, 18, 18));
            x += 18;
        }
    }
    m_constraints->setIcon(QIcon(icons));

    const bool twoWay = mode == SyncModeRclone::bisync;
    m_watcherRow->setVisible(!twoWay);
    {
        // setChecked() would emit toggled(), whose handler stores the value. Without the blocker,
        // merely showing the fallback could turn an unset watcher into a chosen one.
        const QSignalBlocker block(m_watcher);
        m_watcher->setChecked(state.fileWatcher.value_or(true));
    }
    // One-way sync deletes at the destination too, so it has the same guard.
    m_maxDeleteRow->setVisible(twoWay || mode == SyncModeRclone::sync);
    m_maxDelete->setText(QString::number(state.maxDelete.value_or(kDefaultMaxDelete)) + QStringLiteral(" %"));
}

void SyncTaskDialog::showInfo(const QString &title, const QString &text)
{
    (void)showConfirmDialog(
        this, QStringLiteral("Close"), text, title, ConfirmDialogOptions { std::nullopt, {} });
}

// Stores the chosen source folder in the edit state. A picker the application didn't supply makes
// the button do nothing, and a cancelled choice leaves the state as it was. A local folder leads
// on to the .gitignore question, a remote one doesn't.
QFuture<void> SyncTaskDialog::pickSource(bool remote)
{
    // The picker may outlast this dialog, so the continuations hold a guarded pointer and test it
    // rather than capturing this.
    QPointer<SyncTaskDialog> self(this);
    if (remote) {
        if (!m_services.pickRemoteFolder)
            return readyVoid();
        return chainAfter(m_services.pickRemoteFolder(QStringLiteral("Select source path"), this), qApp,
            [self](std::optional<PickedRemoteFolder> picked) {
                if (self && picked) {
                    self->edit().source = picked->path;
                    self->edit().sourceKind = picked->accountType;
                    self->refresh();
                }
                return readyVoid();
            });
    }
    if (!m_services.pickLocalFolder)
        return readyVoid();
    return chainAfter(m_services.pickLocalFolder(this), qApp, [self](std::optional<QString> folder) {
        if (!self || !folder)
            return readyVoid();
        self->edit().source = *folder;
        self->refresh();
        // The new source is already stored and on screen, so declining the import doesn't undo the
        // choice of folder.
        return self->offerGitignoreImport(*folder);
    });
}

// Asks only if the folder has a regular file of that name and no filter is set yet, so rules the
// user already entered are not overwritten.
QFuture<void> SyncTaskDialog::offerGitignoreImport(const QString &folder)
{
    const QString gitignore = folder + QDir::separator() + QStringLiteral(".gitignore");
    if (edit().filter || !QFileInfo(gitignore).isFile())
        return readyVoid();
    QPointer<SyncTaskDialog> self(this);
    return chainAfter(
        showConfirmDialog(this, QStringLiteral("Yes, import"),
            QStringLiteral("\nWould you like to import .gitignore file and use it as an exclude filter?"),
            QStringLiteral(".gitignore file detected")),
        qApp, [self, gitignore](std::optional<bool> answer) {
            // Closing the question without an answer gives an empty optional, which counts as no.
            if (!self || !answer.value_or(false))
                return readyVoid();
            QFile file(gitignore);
            // A file that was there for the check can still fail to open. The filter then stays
            // unset, and picking the folder again repeats the offer.
            if (!file.open(QIODevice::ReadOnly)) {
                showErrorToast(QStringLiteral("Failed to read .gitignore: ") + file.errorString());
                return readyVoid();
            }
            // Imported rules exclude from the transfer only; deleting excluded files at the
            // destination stays a separate choice in the filter dialog.
            self->edit().filter = QString::fromUtf8(file.readAll());
            self->refresh();
            return readyVoid();
        });
}

// Works like pickSource() on the other end of the task, but without the .gitignore offer: that
// file is looked for only in the source folder.
QFuture<void> SyncTaskDialog::pickDestination(bool remote)
{
    QPointer<SyncTaskDialog> self(this);
    if (remote) {
        if (!m_services.pickRemoteFolder)
            return readyVoid();
        return chainAfter(m_services.pickRemoteFolder(QStringLiteral("Select destination path"), this), qApp,
            [self](std::optional<PickedRemoteFolder> picked) {
                if (self && picked) {
                    self->edit().destination = picked->path;
                    self->edit().destinationKind = picked->accountType;
                    self->refresh();
                }
                return readyVoid();
            });
    }
    if (!m_services.pickLocalFolder)
        return readyVoid();
    return chainAfter(m_services.pickLocalFolder(this), qApp, [self](std::optional<QString> folder) {
        if (self && folder) {
            self->edit().destination = *folder;
            self->refresh();
        }
        return readyVoid();
    });
}

// Edits the interval as days, hours and minutes. Nothing reaches the edit state until OK, so
// Cancel needs no undo.
QDialog *SyncTaskDialog::openIntervalDialog()
{
    QDialog *dialog = smallDialog(this, QStringLiteral("Sync every"));
    auto *form = new QFormLayout(dialog);
    const qint64 total = edit().interval.value_or(kDefaultSyncInterval).count();
    auto *days = new QSpinBox(dialog);
    days->setRange(0, 365);
    // Splits the total by division and remainder: 5400 seconds gives 0 days, 5400 / 3600 % 24 = 1
    // hour and 5400 / 60 % 60 = 30 minutes. Leftover seconds are dropped, and the spin box cuts
    // anything above 365 days down to its maximum.
    days->setValue(int(total / 86400));
    days->setAccessibleName(QStringLiteral("Days"));
    auto *hours = new QSpinBox(dialog);
    hours->setRange(0, 23);
    hours->setValue(int(total / 3600 % 24));
    hours->setAccessibleName(QStringLiteral("Hours"));
    auto *minutes = new QSpinBox(dialog);
    minutes->setRange(0, 59);
    minutes->setValue(int(total / 60 % 60));
    minutes->setAccessibleName(QStringLiteral("Minutes"));
    form->addRow(QStringLiteral("Days"), days);
    form->addRow(QStringLiteral("Hours"), hours);
    form->addRow(QStringLiteral("Minutes"), minutes);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, days, hours, minutes] {
        // The reverse of the split above: 1 hour and 30 minutes give 3600 + 1800 = 5400. The days
        // are widened to 64 bits before multiplying.
        const qint64 seconds = qint64(days->value()) * 86400 + hours->value() * 3600 + minutes->value() * 60;
        // All three boxes at zero would mean an interval of nothing, so the earlier value is kept
        // and the dialog still closes.
        if (seconds > 0)
            edit().interval = std::chrono::seconds(seconds);
        refresh();
        dialog->accept();
    });
    dialog->open();
    return dialog;
}

// Unlike the other small dialogs, this one applies each switch as it is toggled. That is why it
// has Close but no Cancel, and closing it doesn't take anything back.
QDialog *SyncTaskDialog::openConstraintsDialog()
{
    QDialog *dialog = smallDialog(this, QStringLiteral("Sync constraints"));
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(QStringLiteral("Sync constraints"), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    struct Switch
    {
        const char *label;
        // Pointer to the optional in the edit state that this switch controls, so one loop serves
        // three fields. The fallback beside it has to agree with refresh(), which draws the icons
        // from the same fields.
        std::optional<bool> SyncTaskEditState::*field;
        bool fallback;
    };
    for (const Switch &s : { Switch { "Only on Wi-Fi or Ethernet", &SyncTaskEditState::onlyWifi, true },
             Switch { "Only while charging", &SyncTaskEditState::onlyWhileCharging, false },
             Switch { "Only if battery not low", &SyncTaskEditState::onlyBatteryNotLow, true } }) {
        auto *box = new QCheckBox(QString::fromLatin1(s.label), dialog);
        // Done before the signal is connected, so that showing a fallback doesn't store it as a
        // choice.
        box->setChecked((edit().*(s.field)).value_or(s.fallback));
        // The member pointer is copied into the handler because s refers to a temporary list that
        // is gone after the loop.
        connect(box, &QCheckBox::toggled, this, [this, field = s.field](bool on) {
            edit().*field = on;
            refresh();
        });
        layout->addWidget(box);
    }
    auto *buttons = new QDialogButtonBox(dialog);
    connect(buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole), &QPushButton::clicked,
        dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->open();
    return dialog;
}

// Shows one stored filter text as two controls: the rules in the editor, and the directive for
// deleting excluded files as a check box. OK joins them again, and Cancel leaves the stored filter
// alone.
QDialog *SyncTaskDialog::openFilterDialog()
{
    QDialog *dialog = smallDialog(this, QStringLiteral("Include/exclude filter"));
    dialog->setMinimumSize(460, 360);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(QStringLiteral("Include/exclude filter"), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *help = new QToolButton(dialog);
    help->setIcon(syncIcon(QStringLiteral("help")));
    help->setToolTip(QStringLiteral("Filter documentation"));
    help->setAccessibleName(QStringLiteral("Filter documentation"));
    help->setAutoRaise(true);
    layout->addWidget(row(dialog, { title, help }));
    layout->addWidget(new QLabel(QStringLiteral("Rclone filter or .gitignore format"), dialog));
    auto *text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("filterText"));
    text->setAccessibleName(QStringLiteral("Filter"));
    text->setPlaceholderText(QStringLiteral("- .git/**\n- .idea/**"));
    const QString current = edit().filter.value_or(QString());
    // The directive is taken out of the visible text, since the check box below stands for it.
    text->setPlainText(withDeleteExcludedDirective(current, false));
    layout->addWidget(text, 1);
    auto *deleteExcluded
        = new QCheckBox(QStringLiteral("Also delete excluded files at the destination"), dialog);
    deleteExcluded->setObjectName(QStringLiteral("deleteExcluded"));
    deleteExcluded->setChecked(syncFilterDeletesExcluded(edit().filter));
    // Two-way sync doesn't offer this deletion. An unset mode counts as copy, as it does in
    // refresh().
    deleteExcluded->setVisible(edit().mode.value_or(SyncModeRclone::copy) != SyncModeRclone::bisync);
    layout->addWidget(deleteExcluded);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, dialog);
    layout->addWidget(buttons);
    connect(help, &QToolButton::clicked, dialog, [] { launchUrlSafely(QLatin1String(kFilteringDocsUrl)); });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, text, deleteExcluded] {
        // A hidden check box counts as off even if it is ticked, so confirming the dialog in
        // two-way mode drops the directive from the filter. This has to run before accept(),
        // because isVisible() is false for everything in a closed dialog.
        edit().filter = withDeleteExcludedDirective(
            text->toPlainText(), deleteExcluded->isVisible() && deleteExcluded->isChecked());
        refresh();
        dialog->accept();
    });
    dialog->open();
    return dialog;
}

QDialog *SyncTaskDialog::openMaxDeletePicker()
{
    QDialog *dialog = smallDialog(this, QStringLiteral("Max delete"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("Max delete"), dialog));
    auto *value = new QSpinBox(dialog);
    value->setObjectName(QStringLiteral("maxDeleteValue"));
    value->setAccessibleName(QStringLiteral("Max delete percent"));
    value->setRange(0, 100);
    // The arrows move in tens, but any whole percentage from 0 to 100 can be typed.
    value->setSingleStep(10);
    value->setSuffix(QStringLiteral(" %"));
    value->setValue(edit().maxDelete.value_or(kDefaultMaxDelete));
    layout->addWidget(value);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *byDefault = buttons->addButton(QStringLiteral("Default"), QDialogButtonBox::ResetRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // Default applies at once and closes the dialog, without a further OK. It stores the constant
    // explicitly, so the field counts as chosen from then on, not as unset.
    connect(byDefault, &QPushButton::clicked, dialog, [this, dialog] {
        edit().maxDelete = kDefaultMaxDelete;
        refresh();
        dialog->accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, value] {
        edit().maxDelete = value->value();
        refresh();
        dialog->accept();
    });
    dialog->open();
    return dialog;
}

// Checks the draft, builds the task, writes it and then informs the rest of the application.
// Source and destination are the only required fields; the others have a fallback or are passed on
// as they are. The returned future finishes at once if nothing is written.
QFuture<void> SyncTaskDialog::saveSyncTaskDraft()
{
    // A copy, so the task is built from one consistent set of values whatever happens to the
    // shared state meanwhile.
    const SyncTaskEditState state = edit();
    if (!state.source || !state.destination) {
        showWarningToast(QStringLiteral("Please fill in are sync details"));
        return readyVoid();
    }
    // A second click while a write is running would otherwise insert the same new task twice.
    if (m_saving)
        return readyVoid();
    SyncTask task;
    if (!m_task) {
        task.sourceRemote = *state.source;
        task.sourceAccountType = state.sourceKind;
        task.dstRemote = *state.destination;
        task.dstAccountType = state.destinationKind;
        task.mode = state.mode.value_or(SyncModeRclone::copy);
        task.conflict = false;
        task.bisyncMaxDelete = state.maxDelete.value_or(kDefaultMaxDelete);
        task.syncEvery = state.interval.value_or(kDefaultSyncInterval);
        task.fileFilter = state.filter;
        task.fileWatcher = state.fileWatcher.value_or(true);
        task.onlyWifi = state.onlyWifi.value_or(true);
        task.onlyWhileCharging = state.onlyWhileCharging.value_or(false);
        task.onlyBatteryNotLow = state.onlyBatteryNotLow.value_or(true);
        task.enabled = true;
        // A two-way sync in rclone compares against listings from an earlier run, and a new task
        // has none. The first run therefore has to be a resync that creates them.
        if (task.mode == SyncModeRclone::bisync)
            task.resyncRequested = true;
    } else {
        // For an existing task, unset interval, delete limit, filter and constraints are handed
        // over as unset instead of being replaced by the defaults for a new task. Mode and account
        // types fall back to the stored task here.
        SyncTaskReplacements r;
        r.sourceRemote = *state.source;
        r.dstRemote = *state.destination;
        r.sourceAccountType = state.sourceKind ? state.sourceKind : m_task->sourceAccountType;
        r.dstAccountType = state.destinationKind ? state.destinationKind : m_task->dstAccountType;
        r.mode = state.mode.value_or(m_task->mode);
        r.syncEvery = state.interval;
        r.bisyncMaxDelete = state.maxDelete;
        r.fileFilter = state.filter;
        r.fileWatcher = state.fileWatcher.value_or(true);
        r.onlyWifi = state.onlyWifi;
        r.onlyWhileCharging = state.onlyWhileCharging;
        r.onlyBatteryNotLow = state.onlyBatteryNotLow;
        task = copySyncTask(*m_task, r);
    }

    m_saving = true;
    QPointer<SyncTaskDialog> self(this);
    const std::optional<SyncTask> old = m_task;
    // Copied, like the services and both tasks, because the continuation must be able to finish
    // its work after this dialog is gone.
    SyncCardTable table = m_table;
    QFuture<void> write = old ? updateSyncTask(table.table, *old, task) : insertSyncTask(table.table, task);
    auto services = m_services;
    return chainAfter(write, qApp, [self, services, old, task, table]() {
        // Runs only after the write has succeeded, so the manager never acts on a task that failed
        // to be stored.
        if (services.manager) {
            // A new task gets its first run right away. An edited one isn't started here; only its
            // watcher is exchanged, which takes the old task as well as the new.
            if (!old)
                (void)services.manager->runSyncTask(task);
            if (old)
                services.manager->replaceSyncWatcher(*old, task);
            else
                services.manager->startSyncWatcher(task);
        }
        if (table.reload)
            (void)table.reload();
        // Otherwise the next editor would open with the values of the task just saved.
        if (services.model)
            services.model->clearSyncDialogState();
        // The steps above concern the application and happen in any case; only the flag and the
        // closing need the dialog.
        if (self) {
            self->m_saving = false;
            self->accept();
        }
        return readyVoid();
    }).onFailed(qApp, [self](const std::exception &error) {
        // After a failed write the dialog stays open with the draft intact. Clearing the flag lets
        // the user press Save again.
        if (self)
            self->m_saving = false;
        showErrorToast(QString::fromUtf8(error.what()));
    });
}

} // namespace halvane
