/*
 * Builds the backup screen and keeps it in step with the controller's BackupState. The constructor
 * lays out widgets mostly without values, and rebuild() fills them, first directly and then on
 * each stateChanged signal. Clicks change no label themselves: they call the controller, whose
 * next state brings the new texts back. The first show event asks for media permission, subscribes
 * to upload changes and starts watching the picture folders, and those two sources reach the
 * controller through separate throttlers. Callbacks that may outlive the page hold a QPointer to
 * it or use the application as their context.
 */
#include "backup/ui/backup_controller_page.h"

#include "backup/backup_controller.h"
#include "backup/folder_photo_library.h"
#include "core/logging/logger.h"
#include "core/resources/translation_loader.h"
#include "core/startup/startup_sequence.h"
#include "core/util/throttler.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/page_app_bar.h"
#include "storage/object_store.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Opened from the battery dialog's link button.
const QString kBatteryHelpPage = QStringLiteral("https://dontkillmyapp.com/");

// The layout comes back through the reference, so a caller that reuses one variable must finish
// filling a card before it asks for the next.
QFrame *card(QWidget *parent, QVBoxLayout *&layout)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    return frame;
}

// font() gives back a const reference, so the font is copied, altered and set again.
QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Joins the names for one label, and an empty list gives an empty string. The two catch-all names
// get a suffix, so "Recents" and "Camera" become "Recents (X), Camera", where X is the backup_all
// text. The match is exact and case-sensitive.
QString albumNames(const QList<SelectableAlbum> &albums)
{
    QStringList names;
    for (const SelectableAlbum &album : albums) {
        QString name = album.name;
        if (name == QLatin1String("Recent") || name == QLatin1String("Recents"))
            name += QStringLiteral(" (") + backupText(QStringLiteral("backup_all")) + QLatin1Char(')');
        names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

// Kept outside the unnamed namespace, so it has external linkage and other sources can call it.
QString backupText(const QString &key)
{
    return TranslationLoader::instance().translate(key);
}

// Needs a non-null controller, since the connections and the first rebuild() dereference it. The
// two throttlers are separate so that a run of uploads cannot hold back a recount for a changed
// folder, or the reverse.
BackupControllerPage::BackupControllerPage(const BackupScreens &screens, QWidget *parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_recount(std::make_unique<Throttler>(std::chrono::seconds(1)))
    , m_folderRecount(std::make_unique<Throttler>(std::chrono::seconds(1)))
{
    setObjectName(QStringLiteral("BackupControllerPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageAppBar(
        backupText(QStringLiteral("backup_controller_page_backup")), PageAppBar::Leading::back, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 10, 16, 16);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // Points at the layout of the card being filled; each card() call below redirects it.
    QVBoxLayout *layout = nullptr;
    QFrame *albums = card(body, layout);
    auto *albumsHead = new QHBoxLayout;
    albumsHead->addWidget(boldLabel(backupText(QStringLiteral("backup_controller_page_albums")), albums), 1);
    auto *select = new QPushButton(backupText(QStringLiteral("backup_controller_page_select")), albums);
    // Without a push handler the button does nothing.
    connect(select, &QPushButton::clicked, this, [this] {
        if (m_screens.push)
            m_screens.push(QStringLiteral("/backupAlbumSelection"), {});
    });
    albumsHead->addWidget(select);
    layout->addLayout(albumsHead);
    m_selected = new QLabel(albums);
    m_selected->setWordWrap(true);
    m_excluded = new QLabel(albums);
    m_excluded->setWordWrap(true);
    m_excluded->setStyleSheet(QStringLiteral("color: #e53935;"));
    layout->addWidget(m_selected);
    layout->addWidget(m_excluded);
    column->addWidget(albums);

    QFrame *stats = card(body, layout);
    layout->addWidget(boldLabel(QStringLiteral("Stats"), stats));
    auto *statsRow = new QHBoxLayout;
    m_stats = new QLabel(QStringLiteral("..."), stats);
    m_stats->setAccessibleName(QStringLiteral("Backup stats"));
    statsRow->addWidget(m_stats, 1);
    auto *reset = new QPushButton(QStringLiteral("Reset"), stats);
    auto *match = new QPushButton(QStringLiteral("Match"), stats);
    connect(reset, &QPushButton::clicked, this, &BackupControllerPage::confirmReset);
    connect(match, &QPushButton::clicked, this, &BackupControllerPage::confirmMatch);
    statsRow->addWidget(reset);
    statsRow->addSpacing(5);
    statsRow->addWidget(match);
    layout->addLayout(statsRow);
    column->addWidget(stats);

    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    QFrame *automatic = card(body, layout);
    // Title, text and button start empty because all three depend on isAutoBackup, which rebuild()
    // reads.
    m_autoTitle = boldLabel(QString(), automatic);
    m_autoText = new QLabel(automatic);
    m_autoText->setWordWrap(true);
    m_autoButton = new QPushButton(automatic);
    // The flag is read at the click, so the button flips the state as it is then, not as it was
    // when the page was built.
    connect(m_autoButton, &QPushButton::clicked, this,
        [this] { (void)m_screens.controller->setAutoBackup(!m_screens.controller->state().isAutoBackup); });
    layout->addWidget(m_autoTitle);
    layout->addWidget(m_autoText);
    layout->addWidget(m_autoButton, 0, Qt::AlignLeft);
    column->addWidget(automatic);

    QFrame *background = card(body, layout);
    layout->addWidget(boldLabel(QStringLiteral("Background backup"), background));
    m_backgroundText = new QLabel(background);
    m_backgroundButton = new QPushButton(background);
    connect(m_backgroundButton, &QPushButton::clicked, this, &BackupControllerPage::toggleBackgroundBackup);
    layout->addWidget(m_backgroundText);
    layout->addWidget(m_backgroundButton, 0, Qt::AlignLeft);
    column->addWidget(background);

    auto *divider2 = new QFrame(body);
    divider2->setFrameShape(QFrame::HLine);
    column->addWidget(divider2);

    m_wifi = new QCheckBox(backupText(QStringLiteral("backup_controller_page_background_wifi")), body);
    m_charging
        = new QCheckBox(backupText(QStringLiteral("backup_controller_page_background_charging")), body);
    // Shared by both check boxes, each of which passes a value only for its own setting. Ticking
    // the Wi-Fi box sends { nullopt, true, nullopt, nullopt }; the first field is the on/off
    // switch that toggleBackgroundBackup() fills. The callbacks test the QPointer, so one that
    // arrives after the page is deleted does nothing.
    const auto configure = [this](std::optional<bool> wifi, std::optional<bool> charging) {
        QPointer<BackupControllerPage> self(this);
        (void)m_screens.controller->configureBackgroundBackup(
            { std::nullopt, wifi, charging, std::nullopt },
            [self] {
                if (self)
                    self->showBatteryOptimizationsDialog();
            },
            [self](const QString &key) {
                if (self)
                    self->showBackgroundConfigureError(key);
            });
    };
    // clicked fires for the user's clicks but not for setChecked(). With toggled, the setChecked()
    // calls in rebuild() would send the state's own values back to the controller.
    connect(m_wifi, &QCheckBox::clicked, this, [configure](bool on) { configure(on, std::nullopt); });
    connect(m_charging, &QCheckBox::clicked, this, [configure](bool on) { configure(std::nullopt, on); });
    column->addWidget(m_wifi);
    column->addWidget(m_charging);

    m_error = new QLabel(body);
    m_error->setStyleSheet(QStringLiteral("background: #c62828; color: white; padding: 6px;"));
    m_error->hide();
    column->addWidget(m_error);

    m_start = new QPushButton(body);
    m_start->setFixedWidth(144);
    // One button serves both actions, and the progress at the moment of the click decides which.
    // rebuild() changes its text and colour by the same test.
    connect(m_start, &QPushButton::clicked, this, [this] {
        BackupController *controller = m_screens.controller;
        if (controller->state().backupProgress == BackupProgressEnum::inProgress) {
            (void)controller->stopBackup();
            return;
        }
        QPointer<BackupControllerPage> self(this);
        // The page is the continuation's context, so it runs on the page's thread and is dropped
        // if the page goes first. An empty text means there is nothing to show; other text appears
        // as an error.
        controller->runForegroundBackup().then(this, [self](const QString &text) {
            if (self && !text.isEmpty())
                showErrorToast(text);
        });
    });
    column->addSpacing(24);
    column->addWidget(m_start, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_screens.controller, &BackupController::stateChanged, this, &BackupControllerPage::rebuild);
    connect(m_screens.controller, &BackupController::userMessage, this,
        [](const QString &text) { showErrorToast(text); });
    // Pictures may have changed while another application was in front, so coming back reloads the
    // albums, but only if this page is the one on view.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            (void)m_screens.controller->reloadBackupInfo();
    });
    // stateChanged reports only later changes, so the present state is applied by hand. It must
    // come last, because rebuild() writes to widgets created above.
    rebuild(m_screens.controller->state());
}

// Defined here rather than in the header because destroying the unique_ptr members needs the
// complete Throttler type, which the header only declares.
BackupControllerPage::~BackupControllerPage()
{
    // The id is still -1 if the page was never shown or subscribing threw, and then there is
    // nothing to remove. Exceptions are swallowed because one that left a destructor would
    // terminate the program.
    if (m_storeListener >= 0) {
        try {
            m_screens.controller->services().store()->removeUploadedAssetsListener(m_storeListener);
        } catch (...) { }
    }
}

// Qt sends a show event each time the page reappears, so m_opened limits the setup to the first.
// Without it, each return to the page would add another listener and another watcher.
void BackupControllerPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    checkMediaPermissionOnOpen();
    watchUploadedAssets();
    m_folderWatch = new QFileSystemWatcher(this);
    connect(m_folderWatch, &QFileSystemWatcher::directoryChanged, this, [this] {
        QPointer<BackupControllerPage> self(this);
        // Copying many pictures into a folder can raise a burst of signals, so the reload goes
        // through the throttler instead of running for each one.
        m_folderRecount->run([self] {
            if (self)
                (void)self->m_screens.controller->reloadBackupInfo();
        });
    });
    // Has to follow the creation of the watcher. The rebuild() in the constructor may already have
    // recorded the album ids while no watcher existed, so waiting for the ids to change could
    // leave the folders unwatched.
    watchPictureFolders();
}

// Brings the watcher in line with the folders on disk by applying only the differences. If A and
// A/x are watched and A and A/y are wanted, A/x is removed, A/y is added and A stays untouched.
// Repeated calls are therefore harmless, and calls before the first show return at once.
void BackupControllerPage::watchPictureFolders()
{
    if (!m_folderWatch || !m_screens.preferences)
        return;
    // The roots and their first level, as the library reads albums.
    QStringList wanted;
    for (const QString &root : pictureFolders(m_screens.preferences)) {
        // A root that does not exist is passed over, and a later call picks it up once it is
        // there.
        if (!QFileInfo(root).isDir())
            continue;
        wanted.append(root);
        // QFileSystemWatcher does not look into subfolders, so each first-level folder is added by
        // its own path. Changes deeper down raise no signal.
        for (const QString &child : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            wanted.append(QDir(root).filePath(child));
    }
    const QStringList watched = m_folderWatch->directories();
    QStringList gone;
    for (const QString &path : watched) {
        if (!wanted.contains(path))
            gone.append(path);
    }
    // Qt prints a warning when given an empty list, hence the test here and before addPaths().
    if (!gone.isEmpty())
        m_folderWatch->removePaths(gone);
    QStringList added;
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path))
            added.append(path);
    }
    if (!added.isEmpty())
        (void)m_folderWatch->addPaths(added);
}

// Subscribes to the store first and then starts the first load of the backup information. Called
// once, from the first show event.
void BackupControllerPage::watchUploadedAssets()
{
    QPointer<BackupControllerPage> self(this);
    try {
        m_watchedStore = m_screens.controller->services().store();
        m_storeListener = m_watchedStore->addUploadedAssetsListener([self] {
            // The work is queued to the application's thread, so the page is tested and used there
            // whichever thread the store calls from. The context is qApp and not the page, because
            // the listener may fire when the page no longer exists.
            QMetaObject::invokeMethod(
                qApp,
                [self] {
                    if (!self)
                        return;
                    // Assets finish uploading one after another, so the recounts are throttled.
                    // This path asks only for the asset counts, while a changed folder calls
                    // reloadBackupInfo().
                    self->m_recount->run([self] {
                        if (self)
                            (void)self->m_screens.controller->updateBackupAssetCountFast();
                    });
                },
                Qt::QueuedConnection);
        });
    } catch (const std::exception &error) {
        // Returning here also skips the first load below, and m_storeListener keeps its -1 for the
        // destructor.
        showErrorToast(QString::fromUtf8(error.what()));
        return;
    }
    qDebug().noquote() << QStringLiteral("useEffect() - BackupControllerPage");
    m_screens.controller->reloadBackupInfo().onFailed(
        this, [] { showErrorToast(QStringLiteral("Failed to load the backup albums")); });
}

// The request runs on a pool thread so that a slow answer cannot freeze the window, and the result
// is handled back on the page's thread. The lambdas capture their own copy of the library handle,
// so neither reaches through the page for it.
void BackupControllerPage::checkMediaPermissionOnOpen()
{
    auto library = m_screens.controller->services().library;
    QtFuture::makeReadyFuture()
        .then(QThreadPool::globalInstance(), [library] { return library->requestPermission(); })
        .then(this, [library](PhotoPermissionState state) {
            // Granted and authorized are tested separately, so a granted state other than
            // authorized is logged with isAuth false.
            if (photoPermissionGranted(state)) {
                Logger::get(QString::fromLatin1(kInstanceLoggerName))
                    .fine(QStringLiteral("Has permissions. isAuth: ")
                        + (state == PhotoPermissionState::authorized ? QStringLiteral("true")
                                                                     : QStringLiteral("false"))
                        + QStringLiteral(" PermissionState: ") + photoPermissionStateName(state));
                return;
            }
            showErrorToast(QStringLiteral("Permissions to media files required"));
            // The second's delay lets the message be read before the settings open. With qApp as
            // context they open even if the page is closed in the meantime.
            QTimer::singleShot(1000, qApp, [library] { library->openSystemSettings(); });
        });
}

// Rewrites the state-dependent widgets from the given state and never calls the controller, so it
// can run any number of times without causing a further state change.
void BackupControllerPage::rebuild(const BackupState &state)
{
    // Folders chosen on the album page (or albums made since) are watched once the albums change.
    QStringList albumIds;
    for (const BackupAlbum &album : state.availableAlbums)
        albumIds.append(album.albumId());
    // State changes also arrive for reasons that leave the albums alone, and this test spares
    // those a listing of the folders on disk. The order counts too: the same ids in a new order
    // trigger a harmless extra pass.
    if (albumIds != m_watchedAlbums) {
        m_watchedAlbums = albumIds;
        watchPictureFolders();
    }
    if (state.selectedBackupAlbums.isEmpty())
        m_selected->setText(backupText(QStringLiteral("backup_controller_page_none_selected")));
    else
        m_selected->setText(backupText(QStringLiteral("backup_controller_page_backup_selected"))
            + albumNames(state.selectedBackupAlbums));
    m_excluded->setVisible(!state.excludedBackupAlbums.isEmpty());
    m_excluded->setText(backupText(QStringLiteral("backup_controller_page_excluded"))
        + albumNames(state.excludedBackupAlbums));

    // With 120 candidates and 45 backed up, the label reads "Backed up 45 out of 120" and
    // "Remaining: 75". While displayedAlbums is empty it keeps the constructor's dots instead of
    // showing zeros.
    const int candidates = int(state.candidateAssetIds.size());
    const int backedUp = int(state.backedUpAssetIds.size());
    if (state.displayedAlbums.isEmpty())
        m_stats->setText(QStringLiteral("..."));
    else
        m_stats->setText(QStringLiteral("Backed up %1 out of %2\nRemaining: %3")
                             .arg(backedUp)
                             .arg(candidates)
                             .arg(candidates - backedUp));

    // Title and text describe the present state while the button names the opposite action, so
    // when it is on the button offers to turn it off.
    const bool on = state.isAutoBackup;
    m_autoTitle->setText(backupText(on ? QStringLiteral("backup_controller_page_status_on")
                                       : QStringLiteral("backup_controller_page_status_off")));
    m_autoText->setText(backupText(on ? QStringLiteral("backup_controller_page_desc_backup_enabled")
                                      : QStringLiteral("backup_controller_page_desc_backup_disabled")));
    m_autoButton->setText(backupText(on ? QStringLiteral("backup_controller_page_turn_off")
                                        : QStringLiteral("backup_controller_page_turn_on")));

    // The explanation is of use only while background backup is off, so it disappears once that is
    // on.
    m_backgroundText->setVisible(!state.backgroundBackup);
    m_backgroundText->setText(QStringLiteral("Backup your media in the background."));
    m_backgroundButton->setText(
        backupText(state.backgroundBackup ? QStringLiteral("backup_controller_page_background_turn_off")
                                          : QStringLiteral("backup_controller_page_background_turn_on")));
    // A click has already flipped the box on screen; this puts it back to what the controller
    // holds, so a change that was not taken up does not stay ticked.
    m_wifi->setChecked(state.backupRequireWifi);
    m_charging->setChecked(state.backupRequireCharging);

    if (state.backupProgress == BackupProgressEnum::inProgress) {
        m_start->setText(backupText(QStringLiteral("backup_controller_page_cancel")));
        m_start->setStyleSheet(QStringLiteral("QPushButton { background: #c62828; color: white; }"));
        // Cancel must stay available for the whole run, even when the two counts already match.
        m_start->setEnabled(true);
    } else {
        m_start->setText(backupText(QStringLiteral("backup_controller_page_start_backup")));
        m_start->setStyleSheet(QString());
        // Equal counts leave nothing to start: 120 of 120 disables the button, and so does 0 of 0
        // when no album supplies candidates.
        m_start->setEnabled(candidates != backedUp);
    }
}

// Sends only the on/off field, as the opposite of the present state, and passes no value for the
// Wi-Fi and charging settings.
void BackupControllerPage::toggleBackgroundBackup()
{
    QPointer<BackupControllerPage> self(this);
    const bool enable = !m_screens.controller->state().backgroundBackup;
    (void)m_screens.controller->configureBackgroundBackup(
        { enable, std::nullopt, std::nullopt, std::nullopt },
        [self] {
            if (self)
                self->showBatteryOptimizationsDialog();
        },
        [self](const QString &key) {
            if (self)
                self->showBackgroundConfigureError(key);
        });
}

void BackupControllerPage::showBatteryOptimizationsDialog()
{
    auto *dialog = new QDialog(this);
    // A new dialog is made for each call, so it must delete itself on closing or they would pile
    // up under the page.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Battery optimizations"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(boldLabel(QStringLiteral("Battery optimizations"), dialog));
    auto *message = new QLabel(
        backupText(QStringLiteral("backup_controller_page_background_battery_info_message")), dialog);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto *buttons = new QDialogButtonBox(dialog);
    // An ActionRole button does not close the box, so the help page opens and the dialog stays
    // until OK is pressed.
    QPushButton *link = buttons->addButton(
        backupText(QStringLiteral("backup_controller_page_background_battery_info_link")),
        QDialogButtonBox::ActionRole);
    QPushButton *ok
        = buttons->addButton(backupText(QStringLiteral("backup_controller_page_background_battery_info_ok")),
            QDialogButtonBox::AcceptRole);
    connect(link, &QPushButton::clicked, dialog, [] { (void)launchUrlSafely(kBatteryHelpPage); });
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // open() is window-modal and returns at once, so the controller's callback is not held up
    // until the user answers.
    dialog->open();
}

// Takes a translation key, not finished text. The timer is tied to the label, so a pending hide is
// dropped if the page is deleted first.
void BackupControllerPage::showBackgroundConfigureError(const QString &key)
{
    m_error->setText(backupText(key));
    m_error->show();
    QTimer::singleShot(4000, m_error, &QWidget::hide);
}

void BackupControllerPage::confirmReset()
{
    QPointer<BackupControllerPage> self(this);
    showConfirmDialog(this, QStringLiteral("Reset"),
        QStringLiteral(
            "Do you want to reset information about your uploaded files?\n\nThis is useful if you want to "
            "start over and re-upload all your selected media from scratch.\n\nIt may also be used to "
            "verify uploaded media, by using Reset and then Match feature."),
        QStringLiteral("Reset uploaded files"))
        .then(this, [self](std::optional<bool> answer) {
            // The answer is optional, so this comparison turns away both a refusal and a dialog
            // closed without an answer; only an explicit true goes on.
            if (!self || answer != true)
                return;
            // Only failure raises a message here, and it is dropped if the page has gone by then.
            self->m_screens.controller->resetUploadedFiles().onFailed(
                self, [] { showErrorToast(QStringLiteral("Failed to reset uploaded files")); });
        });
}

// Asks first, then starts the matching without waiting for it.
void BackupControllerPage::confirmMatch()
{
    QPointer<BackupControllerPage> self(this);
    showConfirmDialog(this, QStringLiteral("Match"),
        QStringLiteral(
            "This will scan autoupload path trying to find already uploaded files from your device using "
            "file name matching.\n\nIt will run in the background and depending on the amount of files "
            "might take couple seconds to several minutes.\n\nWould you like to start now?"),
        QStringLiteral("Match existing files"))
        .then(this, [self](std::optional<bool> answer) {
            if (!self || answer != true)
                return;
            showToast(QStringLiteral("Matching starts..."));
            // Matching can take minutes, so its outcome is bound to qApp and is still reported
            // after the user has left the page. The failure handler ends the chain and reads its
            // text from the exception being handled, so currentExceptionText() must be called
            // inside it.
            self->m_screens.controller->matchExistingFiles()
                .then(qApp, [](const QString &text) { showToast(text); })
                .onFailed(qApp,
                    [] { showErrorToast(QStringLiteral("Matching failed: ") + currentExceptionText()); });
        });
}

} // namespace halvane
