/*
 * Runs one listing page: bars at the top, a stack holding the listing or what replaces it, and a
 * footer while a target folder is picked. View callbacks, shortcuts, menus and file drops become
 * calls on the browser, the commands, the router or optional services. Browser, clipboard,
 * settings and index report changes to refreshFromState, which rebuilds the bars only when their
 * remembered modes differ, then updates model and view and lets updateBody choose what shows. The
 * page registers its listing on construction, reports it on each show and removes it on
 * destruction.
 */
#include "shell/filebrowser/ui/file_browser_page.h"

#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "browser/ui/delete_confirm_dialog.h"
#include "browser/ui/name_dialog.h"
#include "core/settings/app_settings.h"
#include "core/util/when_finished.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/entry_row_rules.h"
#include "shell/filebrowser/listing_rules.h"
#include "shell/filebrowser/ui/breadcrumb_bar.h"
#include "shell/filebrowser/ui/browser_commands.h"
#include "shell/filebrowser/ui/entry_item_delegate.h"
#include "shell/filebrowser/ui/entry_listing_view.h"
#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/filebrowser/ui/listing_toolbar.h"
#include "shell/route_location.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/pages/load_error_view.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/root_window.h"
#include "shell/ui/window/svg_icon.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace halvane {

namespace {

QToolButton *barButton(QWidget *parent, const QIcon &icon, const QString &tooltip)
{
    return browserIconButton(parent, icon, tooltip, 22);
}

// Hands the new layout back through the reference, so the caller can fill the bar without looking
// the layout up.
QWidget *barFrame(QWidget *parent, QHBoxLayout *&layout)
{
    auto *bar = new QWidget(parent);
    bar->setFixedHeight(56);
    bar->setAutoFillBackground(true);
    layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    return bar;
}

} // namespace

// Empty services leave the optional parts out: no transfers panel, no report button, no entry
// actions, and an upload attempt ends in an error toast.
FileBrowserPage::FileBrowserPage(std::shared_ptr<ListingPageSource> page, BrowserController *browser,
    EntryClipboard *clipboard, QWidget *parent)
    : FileBrowserPage(std::move(page), browser, clipboard, FileBrowserPageServices {}, parent)
{ }

// The initialisers after m_page use the member, because the parameter has been moved from by then.
// The commands and the model share that one listing source.
FileBrowserPage::FileBrowserPage(std::shared_ptr<ListingPageSource> page, BrowserController *browser,
    EntryClipboard *clipboard, FileBrowserPageServices services, QWidget *parent)
    : QWidget(parent)
    , m_page(std::move(page))
    , m_browser(browser)
    , m_clipboard(clipboard)
    , m_services(std::move(services))
    , m_commands(std::make_unique<BrowserCommands>(browser, m_page))
    , m_model(new EntryListModel(browser, m_page, this))
    , m_view(new EntryListingView(m_model))
    , m_layout(new QVBoxLayout(this))
    , m_body(new QStackedWidget)
    , m_blank(new QWidget)
{
    setAccessibleName(QStringLiteral("File browser"));
    setAcceptDrops(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Open from now on; the active page only once shown, unless there is none yet (a page made
    // alone). A page made behind the shown one (search) never takes its place.
    m_browser->addOpenListing(m_page);
    if (!m_browser->activeListing())
        m_browser->setActiveListing(m_page);

    m_body->addWidget(m_view);
    m_body->addWidget(m_blank);
    m_view->setEntryDragAndDrop(isFilesPage(*m_page));
    m_view->onClicked = [this](const FileEntryPtr &entry, Qt::KeyboardModifiers modifiers) {
        // With Ctrl or Shift a click selects and never opens. While the clipboard waits for a
        // target the click does nothing, since a changed selection makes no sense in that mode.
        if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) {
            if (!(m_clipboard && m_clipboard->active()))
                m_browser->toggleEntrySelection(*entry);
            return;
        }
        openEntryFromTile(entry);
    };
    // Toggles even outside selection mode, so a secondary click on a tile can start a selection.
    m_view->onSecondaryTile = [this](const FileEntryPtr &entry) {
        if (!(m_clipboard && m_clipboard->active()))
            m_browser->toggleEntrySelection(*entry);
    };
    // The same spot is a check box in selection mode and the "more" button otherwise, matching
    // what the delegate draws there.
    m_view->onTrailingClicked = [this](const FileEntryPtr &entry) {
        if (m_browser->selectionMode())
            m_browser->toggleEntrySelection(*entry);
        else if (m_services.showEntryActions)
            m_services.showEntryActions(*this, { entry });
    };
    m_view->onEntryDropped = [this](const FileEntryPtr &target, const FileEntryPtr &dragged) {
        m_commands->dropEntriesOnFolder(target, dragged);
    };
    m_view->onNearEnd = [this] { m_browser->loadNextPage(m_page); };
    // The entry passed in is not used: in selection mode the menu is for the whole selection, not
    // for the focused row.
    m_view->onMenuKey = [this](const FileEntryPtr &) { openEntryActionsForCurrent(); };
    m_view->onRenameKey = [this](const FileEntryPtr &entry) { promptRename(entry); };
    // Goes through keyboardEntries(), so a selection is deleted as a whole and the focused row
    // only when nothing is selected.
    m_view->onDeleteKey = [this](const FileEntryPtr &) { confirmDelete(keyboardEntries()); };
    m_view->onToggleKey = [this](const FileEntryPtr &entry) {
        if (!(m_clipboard && m_clipboard->active()))
            m_browser->toggleEntrySelection(*entry);
    };
    // Covers activation by the base view, such as a double click. The view handles Enter on a
    // current entry itself, so that key does not arrive here as well.
    connect(m_view, &QListView::activated, this, [this](const QModelIndex &index) {
        if (auto entry = m_model->entryAt(index.row()))
            openEntryFromTile(entry);
    });

    // Must run before the first refreshFromState(), which uses the top bar and the toolbar without
    // testing for null.
    rebuildBars();
    // Two layers: the listing below, the transfers panel over it.
    auto *layer = new QWidget(this);
    auto *layerLayout = new QVBoxLayout(layer);
    layerLayout->setContentsMargins(0, 0, 0, 0);
    layerLayout->addWidget(m_body);
    m_layout->addWidget(layer, 1);
    // The panel becomes a child of the layer but is not put into its layout here, so it takes no
    // room from the listing.
    if (m_services.makeTransfersPanel)
        m_transfersPanel = m_services.makeTransfersPanel(layer);
    // Only for shared content, and only with a service to report to. The button is in no layout;
    // placeReportButton() positions it.
    if (m_page->isShareId() && m_services.reportSharedContent) {
        // Floats over the listing's bottom-right corner.
        m_report
            = new QPushButton(svgIcon(QStringLiteral("alert")), QStringLiteral("Report this content"), this);
        m_report->setObjectName(QStringLiteral("reportContent"));
        m_report->setMinimumHeight(48);
        m_report->setStyleSheet(QStringLiteral("QPushButton { border-radius: 16px; padding: 0 20px; }"));
        connect(
            m_report, &QPushButton::clicked, this, [this] { m_services.reportSharedContent(this, *m_page); });
        m_report->raise();
    }

    connect(m_browser, &BrowserController::changed, this, &FileBrowserPage::refreshFromState);
    if (m_clipboard)
        connect(m_clipboard, &EntryClipboard::changed, this, &FileBrowserPage::refreshFromState);
    // The settings may not exist; the page then falls back to the plain list mode.
    if (auto *settings = AppSettings::instance())
        connect(settings, &AppSettings::changed, this, &FileBrowserPage::refreshFromState);
    if (FileIndexModel *index = m_commands->fileIndex())
        // Queued: the index tells of a rebuild before it has stored it as running.
        connect(
            index, &FileIndexModel::changed, this, &FileBrowserPage::refreshFromState, Qt::QueuedConnection);
    installShortcuts();
    // Brings model, view and body in line with the current state, as no change signal need arrive
    // after construction.
    refreshFromState();
}

// Uses the browser, so the browser has to outlive its pages.
FileBrowserPage::~FileBrowserPage()
{
    m_browser->removeOpenListing(m_page);
}

void FileBrowserPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Queued once per page, however often it is shown. The timer copies the function and is tied
    // to the page, so it does not run after the page is gone.
    if (!m_lockCheckQueued && m_services.appLockAfterFirstFrame) {
        m_lockCheckQueued = true;
        // After the frame this show paints.
        QTimer::singleShot(0, this, [check = m_services.appLockAfterFirstFrame] { check(); });
    }
    // The page is made before the router stacks it: whether there is a page to go back to is
    // known once it shows.
    if (auto *router = AppRouter::instance(); router && router->canPop() != m_barsCanPop)
        rebuildBars();
    // Back on top: calls without a page act on this one, and a stale page loads again.
    m_browser->listingShown(m_page);
    // The keyboard lands on the listing once it shows (now, or when its load ends).
    m_focusListing = true;
    // If the body shows something else, the flag stays set and updateBody() moves the focus when
    // entries arrive.
    if (m_body->currentWidget() == m_view)
        focusListing();
}

// Does nothing without a current profile, so the caller may call it before one is chosen.
void FileBrowserPage::startBrowsing()
{
    if (ProfileState::instance().current())
        m_browser->startBrowsing(m_page);
}

QWidget *FileBrowserPage::bodyWidget() const
{
    return m_body->currentWidget();
}

// A width above 0 replaces the window's own width for the grid; 0 goes back to measuring the
// window.
void FileBrowserPage::setWindowWidthForGrid(int width)
{
    m_windowWidth = width;
    refreshFromState();
}

int FileBrowserPage::gridWindowWidth() const
{
    if (m_windowWidth > 0)
        return m_windowWidth;
    return window() ? window()->width() : width();
}

// Sizes the button first, since its position is counted from the right and bottom edges. On an 800
// pixel page a 200 pixel button lands at x 584. With a footer the button sits above it, so the
// footer must already have its geometry.
void FileBrowserPage::placeReportButton()
{
    if (!m_report)
        return;
    m_report->adjustSize();
    const int bottom = m_footer ? m_footer->geometry().top() : height();
    m_report->move(width() - m_report->width() - 16, bottom - m_report->height() - 16);
    m_report->raise();
}

void FileBrowserPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeReportButton();
    const FileListMode mode
        = AppSettings::instance() ? AppSettings::instance()->fileListMode() : FileListMode::list;
    // Only the grid depends on the window width. Rows adapt in the view itself.
    if (mode == FileListMode::grid)
        m_view->setLayoutMode(mode, gridWindowWidth());
}

// The single place where outside state reaches the widgets. It may be called at any time and as
// often as needed, since it reads everything anew.
void FileBrowserPage::refreshFromState()
{
    const bool target = m_clipboard && m_clipboard->active();
    // Bars are replaced only when one of these modes changed. Otherwise the count in the title is
    // updated in place, so a click that changes the selection does not replace the buttons under
    // the pointer. Outside the selection bar no such label is found and nothing happens.
    if (target != m_barsTargetMode || m_browser->selectionMode() != m_barsSelectionMode
        || m_browser->indexMode() != m_barsIndexMode || rebuildState() != m_barsRebuildState)
        rebuildBars();
    else if (auto *title = m_topBar->findChild<QLabel *>(QStringLiteral("selectionTitle")))
        title->setText(
            QString::number(m_commands->selectedVisibleEntries().size()) + QStringLiteral(" Selected"));
    if (auto *actions = m_topBar->findChild<QToolButton *>(QStringLiteral("selectionActions")))
        actions->setVisible(!m_browser->selectedKeys().isEmpty());

    m_toolbar->syncSort(*m_page);
    m_toolbar->syncViewMode();
    m_model->setTargetMode(target);
    m_model->refresh();
    const FileListMode mode
        = AppSettings::instance() ? AppSettings::instance()->fileListMode() : FileListMode::list;
    // The grid is laid out on each refresh because the window width may have changed; the row
    // modes only when the mode is new.
    if (mode != m_view->layoutMode() || mode == FileListMode::grid)
        m_view->setLayoutMode(mode, gridWindowWidth());
    // The delegate draws by this flag while the view's click test asks the model. Both get the
    // same value here, which keeps picture and behaviour in step.
    m_view->setTrailing(m_browser->selectionMode(), target);
    // No bottom bar while picking a target; share pages have neither bar nor drawer.
    RootWindow::setPageHidesNavigation(this, target || isSharePage(*m_page), isSharePage(*m_page));
    updateBody();
}

// 0 means no index or nothing to tell, 1 a rebuild under way, 2 a failed last rebuild. A running
// rebuild hides an earlier error. The number is compared with the one stored by rebuildBars(), so
// a change brings a new toolbar.
int FileBrowserPage::rebuildState() const
{
    const FileIndexModel *index = m_commands->fileIndex();
    if (!index)
        return 0;
    return index->isRebuilding() ? 1 : index->lastRebuildError() ? 2 : 0;
}

// Clears the request first, so later refreshes do not pull the focus away from where the user has
// moved it.
void FileBrowserPage::focusListing()
{
    m_focusListing = false;
    m_view->setFocus(Qt::OtherFocusReason);
}

// Chooses by priority: entries, then an error, then loading, then the empty message. Entries come
// first, so a listing stays on screen while it reloads or when a later load fails.
void FileBrowserPage::updateBody()
{
    if (!m_page->visibleEntries.isEmpty()) {
        m_body->setCurrentWidget(m_view);
        if (m_focusListing && isVisible())
            focusListing();
        return;
    }
    // The message widgets are built anew each time. They are deleted later rather than at once,
    // because this call may come from a click inside one, such as a retry. While entries show, an
    // old one just stays hidden in the stack.
    if (m_empty) {
        m_body->removeWidget(m_empty);
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (m_error) {
        m_body->removeWidget(m_error);
        m_error->deleteLater();
        m_error = nullptr;
    }
    if (m_browser->lastError(m_page)) {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(20, 20, 20, 20);
        // The retry loads this page's listing, whichever listing is active by then.
        layout->addWidget(new LoadErrorView(
            *m_browser->lastError(m_page), [this] { m_browser->loadEntries(m_page); }, false, nullptr,
            m_services.reauthenticateRcloneRemote));
        m_error = holder;
        m_body->addWidget(m_error);
        m_body->setCurrentWidget(m_error);
        return;
    }
    // Shows a blank page while loading, so the empty message does not flash up before the first
    // entries arrive.
    if (m_browser->isLoading(m_page)) {
        m_body->setCurrentWidget(m_blank);
        return;
    }
    const bool target = m_clipboard && m_clipboard->active();
    // Local items in the clipboard mean that files are to be uploaded here, not entries moved or
    // copied; the message differs.
    const bool upload = target && !m_clipboard->localItems().isEmpty();
    EmptyStateOptions options;
    options.asset = QStringLiteral(":/icons/filebrowser/")
        + m_page->iconAsset.value_or(QString::fromLatin1(kFolderFileAsset));
    if (m_page->icon)
        options.icon = svgIcon(*m_page->icon);
    // In target mode the title is the folder's name, or blank for a page without a folder.
    options.title
        = target ? (m_page->folder ? m_page->folder->displayName() : QString()) : m_page->emptyTitle;
    options.message = target ? targetModeEmptyMessage(upload) : m_page->emptyText;
    // Cached mode has no "+" to point at.
    if (!target && m_browser->indexMode() && isFilesPage(*m_page))
        options.message = QStringLiteral("Switch to standard mode to add files here");
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addStretch(1);
    auto *message = new EmptyStateMessage(options);
    message->setObjectName(QStringLiteral("emptyFolderView"));
    layout->addWidget(message);
    layout->addStretch(1);
    m_empty = holder;
    m_body->addWidget(m_empty);
    m_body->setCurrentWidget(m_empty);
}

// Builds the path bar with two callbacks: one walks to a clicked folder, the other moves a dragged
// entry onto it.
BreadcrumbBar *FileBrowserPage::buildBreadcrumb(QWidget *parent)
{
    // The click callback holds the listing source and not the page widget, because walking back
    // may pop the very page the bar belongs to.
    auto page = m_page;
    auto *bar = new BreadcrumbBar(
        breadcrumbsFor(*m_page),
        [page](const BreadcrumbEntry &crumb, bool first) {
            auto *router = AppRouter::instance();
            if (!router)
                return;
            const QString target = listingRouteFor(*page, crumb.key, first);
            // Walk back down the stack when the crumb is already on it, else push.
            while (router->currentLocation() != QStringLiteral("/") && router->canPop()
                && router->currentLocation() != target)
                router->pop();
            // Still different when the walk reached "/" or the end of the stack without meeting
            // the target. With a, b and c stacked, a click on a pops twice and pushes nothing.
            if (router->currentLocation() != target)
                router->push(target);
        },
        [this](const BreadcrumbEntry &crumb, const QString &draggedKey) {
            // A crumb receives only the key of what was dropped. It is matched against the visible
            // entries, and an unknown key is ignored.
            FileEntryPtr dragged;
            for (const auto &entry : m_page->visibleEntries)
                if (entry->id == draggedKey)
                    dragged = entry;
            if (!dragged)
                return;
            // The drop command takes an entry, but a crumb has just a key and a label, so a folder
            // entry is put together from these.
            auto folder = makeFileEntry();
            folder->id = crumb.key;
            folder->name = crumb.label;
            folder->type = QStringLiteral("folder");
            m_commands->dropEntriesOnFolder(folder, dragged);
        },
        parent);
    return bar;
}

QWidget *FileBrowserPage::buildBrowseBar()
{
    QHBoxLayout *layout = nullptr;
    QWidget *bar = barFrame(this, layout);
    auto *router = AppRouter::instance();
    // Set by rebuildBars(), and true only if there is a router, so the pointer below is valid.
    if (m_barsCanPop) {
        auto *back = barButton(bar, svgIcon(QStringLiteral("back")), QStringLiteral("Back"));
        connect(back, &QToolButton::clicked, this, [router] {
            // Asked again at click time, as the stack may have changed since the bar was built.
            if (router->canPop())
                router->pop();
        });
        layout->addWidget(back);
    }
    m_breadcrumb = buildBreadcrumb(bar);
    layout->addWidget(m_breadcrumb, 1);
    // Creating and uploading are offered on file pages only, and not in index mode;
    // contextMenuEvent() applies the same test.
    if (isFilesPage(*m_page) && !m_browser->indexMode()) {
        auto *create = barButton(
            bar, browserGlyph(QStringLiteral("add")), QStringLiteral("Upload or create file/folder"));
        connect(create, &QToolButton::clicked, this, [this, create] {
            popupCreateUploadMenu(
                QStringLiteral("Upload folder"), create->mapToGlobal(QPoint(0, create->height())));
        });
        layout->addWidget(create);
    }
    // The function is called for each new bar, since the widgets it made earlier went with the old
    // one.
    if (m_browseBarActions)
        for (QWidget *action : m_browseBarActions(bar))
            layout->addWidget(action);
    if (!isSharePage(*m_page) && !m_page->isOffline()) {
        auto *accounts
            = barButton(bar, svgIcon(QStringLiteral("account")), QStringLiteral("Manage accounts"));
        connect(accounts, &QToolButton::clicked, this, [] {
            if (auto *router = AppRouter::instance())
                router->push(QStringLiteral("/profiles"));
        });
        layout->addWidget(accounts);
    }
    return bar;
}

QWidget *FileBrowserPage::buildSelectionBar()
{
    QHBoxLayout *layout = nullptr;
    QWidget *bar = barFrame(this, layout);
    auto *close = barButton(bar, svgIcon(QStringLiteral("close")), QStringLiteral("Close selection"));
    connect(close, &QToolButton::clicked, this, [this] { m_browser->clearSelection(); });
    layout->addWidget(close);
    auto *title = new QLabel(
        QString::number(m_commands->selectedVisibleEntries().size()) + QStringLiteral(" Selected"), bar);
    // refreshFromState() finds the label and the actions button by these object names, so renaming
    // them stops the updates without an error.
    title->setObjectName(QStringLiteral("selectionTitle"));
    QFont font = title->font();
    font.setPointSize(18);
    title->setFont(font);
    layout->addWidget(title, 1);
    auto *all = barButton(bar, browserGlyph(QStringLiteral("select-all")), QStringLiteral("Select all"));
    connect(all, &QToolButton::clicked, this, [this] { m_commands->selectAllEntries(); });
    layout->addWidget(all);
    auto *actions = barButton(bar, browserGlyph(QStringLiteral("more")), QStringLiteral("Actions"));
    actions->setObjectName(QStringLiteral("selectionActions"));
    actions->setVisible(m_services.showEntryActions && !m_browser->selectedKeys().isEmpty());
    connect(actions, &QToolButton::clicked, this, [this] {
        // Read when clicked, not when the bar is built, because the selection changes while the
        // same bar stays up.
        const FileEntryList selected = m_commands->selectedVisibleEntries();
        if (m_services.showEntryActions && !selected.isEmpty())
            m_services.showEntryActions(*this, selected);
    });
    layout->addWidget(actions);
    return bar;
}

// Built only while the clipboard is active, so m_clipboard is not null here. There is no back
// button; the path bar leads to other folders.
QWidget *FileBrowserPage::buildTargetBar()
{
    QHBoxLayout *layout = nullptr;
    QWidget *bar = barFrame(this, layout);
    m_breadcrumb = buildBreadcrumb(bar);
    layout->addWidget(m_breadcrumb, 1);
    auto *quit = barButton(bar, svgIcon(QStringLiteral("close")), QStringLiteral("Quit selection mode"));
    connect(quit, &QToolButton::clicked, this, [this] { m_clipboard->clearClipboardAndSelection(); });
    layout->addWidget(quit);
    auto *folder
        = barButton(bar, browserGlyph(QStringLiteral("add-folder")), QStringLiteral("Add new folder"));
    connect(folder, &QToolButton::clicked, this, [this] { promptNewEntry(true); });
    layout->addWidget(folder);
    return bar;
}

// Replaces top bar, toolbar and footer to match the current modes. The m_bars* members are the
// snapshot that refreshFromState() compares with, so a mode that affects the bars has to be both
// stored here and compared there.
void FileBrowserPage::rebuildBars()
{
    const bool target = m_clipboard && m_clipboard->active();
    m_barsTargetMode = target;
    m_barsSelectionMode = m_browser->selectionMode();
    m_barsIndexMode = m_browser->indexMode();
    m_barsRebuildState = rebuildState();
    m_barsCanPop = AppRouter::instance() && AppRouter::instance()->canPop();
    for (QWidget *old : { m_topBar, static_cast<QWidget *>(m_toolbar), m_footer }) {
        if (old) {
            // Possibly the sender of the click that got here: out of the tree now, deleted later.
            m_layout->removeWidget(old);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
    }
    // It was a child of the old bar, and the selection bar has none, so the pointer must not
    // survive.
    m_breadcrumb = nullptr;
    // Picking a target wins over selection mode when both are on.
    m_topBar = target ? buildTargetBar() : m_barsSelectionMode ? buildSelectionBar() : buildBrowseBar();
    m_toolbar = new ListingToolbar(m_commands.get(), target, this);
    connect(m_toolbar, &ListingToolbar::selectionModeRequested, this,
        [this] { m_browser->enableSelectionMode(); });
    connect(m_toolbar, &ListingToolbar::searchRequested, this, [] {
        if (auto *router = AppRouter::instance())
            router->push(QStringLiteral("/search"));
    });
    connect(m_toolbar, &ListingToolbar::refreshRequested, this,
        [this] { m_commands->showFileIndexRebuildDialog(this); });
    // Fixed positions put the new bars back above the body, which stays in the layout during a
    // rebuild.
    m_layout->insertWidget(0, m_topBar);
    m_layout->insertWidget(1, m_toolbar);
    // New widgets would otherwise show up although setBarsShown(false) was called earlier.
    m_topBar->setVisible(m_barsShown);
    m_toolbar->setVisible(m_barsShown);
    m_footer = nullptr;
    if (target) {
        m_footer = new QWidget(this);
        auto *row = new QHBoxLayout(m_footer);
        row->setContentsMargins(8, 6, 8, 6);
        row->addStretch(1);
        // Local files can only be uploaded; entries of the browser can be moved or copied.
        if (!m_clipboard->localItems().isEmpty()) {
            auto *upload = new QPushButton(QStringLiteral("UPLOAD HERE"), m_footer);
            upload->setFlat(true);
            connect(upload, &QPushButton::clicked, this, [this] {
                // Collected at click time, so the paths are those the clipboard holds then.
                QStringList paths;
                for (const auto &item : m_clipboard->localItems())
                    paths.append(item.path);
                // The target mode stays while nothing was queued, so the user can try again.
                if (uploadLocalPaths(paths))
                    m_clipboard->clearClipboardAndSelection();
            });
            row->addWidget(upload);
        } else {
            auto *move = new QPushButton(QStringLiteral("MOVE HERE"), m_footer);
            auto *copy = new QPushButton(QStringLiteral("COPY HERE"), m_footer);
            move->setFlat(true);
            copy->setFlat(true);
            connect(move, &QPushButton::clicked, this, [this] { pasteClipboardHere(true); });
            connect(copy, &QPushButton::clicked, this, [this] { pasteClipboardHere(false); });
            row->addWidget(move);
            row->addWidget(copy);
        }
        m_layout->addWidget(m_footer);
    }
    // Above the footer once the layout has placed it.
    QTimer::singleShot(0, this, &FileBrowserPage::placeReportButton);
}

// Remembers the choice for bars built later. The footer is not touched.
void FileBrowserPage::setBarsShown(bool shown)
{
    m_barsShown = shown;
    m_topBar->setVisible(shown);
    m_toolbar->setVisible(shown);
}

// Rebuilds at once so the actions appear, and keeps the function for later rebuilds.
void FileBrowserPage::setBrowseBarActions(std::function<QList<QWidget *>(QWidget *bar)> make)
{
    m_browseBarActions = std::move(make);
    rebuildBars();
}

void FileBrowserPage::pasteClipboardHere(bool move)
{
    // The callback captures the clipboard and not the page, so it can still clear it if the user
    // has left the page before the operation ends.
    auto *clipboard = m_clipboard;
    whenFinished(m_commands->moveOrCopyEntriesTo(m_commands->targetFolder(),
                     move ? EntryOperationKind::move : EntryOperationKind::copy, true, clipboard->entries()),
        clipboard, [clipboard] { clipboard->clearClipboardAndSelection(); });
}

// Shared by clicks, Enter and activation, so selection mode behaves alike for all three: the entry
// is toggled and nothing opens.
void FileBrowserPage::openEntryFromTile(const FileEntryPtr &entry)
{
    if (m_browser->selectionMode()) {
        m_browser->toggleEntrySelection(*entry);
        return;
    }
    auto *router = AppRouter::instance();
    if (entry->isFolder()) {
        if (m_services.closeTransfersPanel)
            m_services.closeTransfersPanel();
        if (router)
            router->push(listingRouteFor(*m_page, entry->id, false), entry);
        return;
    }
    // Tested after the folder case, so folders in the trash can still be opened and only the
    // preview of files is refused.
    if (isVersionedTrashPage(*m_page, ProfileState::instance().current())) {
        showToast(QStringLiteral("File preview in Trash not yet available."));
        return;
    }
    // The key may hold characters that have a meaning in a route, so it is encoded; the entry goes
    // along with the push.
    if (router)
        router->push(QStringLiteral("/preview/") + encodeRoutePath(entry->id), entry);
}

void FileBrowserPage::installShortcuts()
{
    const auto add = [this](const QKeySequence &keys, std::function<void()> run) {
        auto *shortcut = new QShortcut(keys, this);
        // Fires only while the focus is inside this page, so several pages in one window do not
        // compete for the same keys.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(run));
    };
    // Back (Alt+Left, Backspace) is the root window's, for every page.
    add(QKeySequence(Qt::Key_F5), [this] { m_browser->reloadEntries(m_page); });
    add(QKeySequence::SelectAll, [this] { m_commands->selectAllEntries(); });
    add(QKeySequence(Qt::Key_Escape), [this] {
        if (m_browser->selectionMode())
            m_browser->clearSelection();
    });
    // The view takes Delete, F2 and Shift+F10 itself when it has the focus and a current row.
    // These three serve the rest of the page, such as the bars.
    add(QKeySequence::Delete, [this] { confirmDelete(keyboardEntries()); });
    add(QKeySequence(Qt::Key_F2), [this] {
        if (const FileEntryPtr entry = m_view->currentEntry())
            promptRename(entry);
    });
    add(QKeySequence(Qt::SHIFT | Qt::Key_F10), [this] { openEntryActionsForCurrent(); });
}

// The selection if there is one, otherwise the focused row, otherwise an empty list; callers must
// be ready for the last.
FileEntryList FileBrowserPage::keyboardEntries() const
{
    FileEntryList entries = m_commands->selectedVisibleEntries();
    if (entries.isEmpty())
        if (const FileEntryPtr entry = m_view->currentEntry())
            entries.append(entry);
    return entries;
}

void FileBrowserPage::openEntryActionsForCurrent()
{
    // In selection mode an empty selection opens nothing and does not fall back to the focused
    // row. Outside it at most one entry is passed on.
    const FileEntryList entries
        = m_browser->selectionMode() ? m_commands->selectedVisibleEntries() : keyboardEntries().mid(0, 1);
    if (!entries.isEmpty())
        openEntryActions(entries);
}

void FileBrowserPage::openEntryActions(const FileEntryList &entries)
{
    if (m_services.showEntryActions)
        m_services.showEntryActions(*this, entries);
}

void FileBrowserPage::confirmDelete(const FileEntryList &entries)
{
    const auto profile = ProfileState::instance().current();
    // Keys get here without passing through a menu, so the page's permission has to be checked at
    // this point.
    if (entries.isEmpty() || !profile || !m_page->allowedActions.contains(DriveContextAction::delete_))
        return;
    // The row menu's confirmation: "Delete", "Hard delete" where offered, and "Cancel".
    auto *dialog = new DeleteConfirmDialog(*profile, entries.size(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *browser = m_browser;
    // The entries are captured by value when the dialog opens, so a selection changed meanwhile
    // does not alter what is deleted. Closing the dialog without one of the two choices does
    // nothing.
    connect(dialog, &QDialog::finished, browser, [dialog, browser, entries](int) {
        if (dialog->choice() == DeleteConfirmDialog::Choice::remove)
            browser->deleteEntries(entries);
        else if (dialog->choice() == DeleteConfirmDialog::Choice::hardDelete)
            browser->hardDeleteEntries(entries);
    });
    dialog->open();
}

void FileBrowserPage::promptRename(const FileEntryPtr &entry)
{
    const auto profile = ProfileState::instance().current();
    // The F2 key works on any page, so the permission is tested here; without it the key has no
    // effect.
    if (!profile || !m_page->allowedActions.contains(DriveContextAction::rename))
        return;
    // An entry without a parent id passes an empty string instead.
    auto *dialog = new NameDialog(
        *m_browser, *profile, entry, entry->isFolder(), entry->parent_id.value_or(QString()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Serves both files and folders; passing no entry makes the dialog create instead of rename.
void FileBrowserPage::promptNewEntry(bool folder)
{
    const auto profile = ProfileState::instance().current();
    if (!profile)
        return;
    // Parented and opened without a loop of its own: a navigation that closes the page closes it.
    auto *dialog = new NameDialog(*m_browser, *profile, nullptr, folder, m_page->folderKey(), this);
    dialog->setParentFolder(m_page->folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *clipboard = m_clipboard;
    // Noted before the dialog opens: after a successful creation the target bar is shown again
    // only if a target was being picked at that time.
    const bool wasTarget = clipboard && clipboard->active();
    connect(dialog, &NameDialog::submitFinished, this, [clipboard, wasTarget](bool created) {
        if (created && wasTarget)
            clipboard->showClipboardTargetBar();
    });
    dialog->open();
}

// Receives the pointer's menu requests from the view, which ignores them so that they travel up to
// the page.
void FileBrowserPage::contextMenuEvent(QContextMenuEvent *event)
{
    // The Menu key on the listing: the focused row's actions.
    if (event->reason() == QContextMenuEvent::Keyboard && m_view->hasFocus() && m_view->currentEntry()) {
        openEntryActionsForCurrent();
        return;
    }
    if (!isFilesPage(*m_page) || m_browser->indexMode())
        return;
    popupCreateUploadMenu(QStringLiteral("Upload folders"), event->globalPos());
}

// Used by the add button and by the context menu, which pass different labels for the folder
// upload.
void FileBrowserPage::popupCreateUploadMenu(const QString &folderLabel, const QPoint &at)
{
    // A popup, not a loop of its own: the page may close while it is open.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Upload or create file/folder"));
    fillCreateUploadMenu(*menu, folderLabel);
    menu->popup(at);
}

void FileBrowserPage::fillCreateUploadMenu(QMenu &menu, const QString &folderLabel)
{
    // Creating a file depends on what the browser supports; the other three actions are offered
    // regardless.
    if (m_browser->canCreateFiles())
        menu.addAction(browserGlyph(QStringLiteral("new-file")), QStringLiteral("Create file"), this,
            [this] { promptNewEntry(false); });
    menu.addAction(browserGlyph(QStringLiteral("add-folder")), QStringLiteral("New folder"), this,
        [this] { promptNewEntry(true); });
    menu.addAction(browserGlyph(QStringLiteral("upload")), QStringLiteral("Upload files"), this,
        [this] { pickAndUploadFiles(); });
    menu.addAction(
        browserGlyph(QStringLiteral("upload-folder")), folderLabel, this, [this] { pickAndUploadFolder(); });
}

// Opens the dialog without waiting and starts the upload when files are chosen. The dialog deletes
// itself on closing, so a caller that keeps the pointer must guard it, as pickAndUploadFiles()
// does with a QPointer.
QFileDialog *FileBrowserPage::openUploadPicker(const QString &title, QFileDialog::FileMode mode)
{
    auto *dialog = new QFileDialog(this, title);
    dialog->setObjectName(QStringLiteral("uploadPicker"));
    dialog->setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList &paths) {
        if (!paths.isEmpty())
            uploadLocalPaths(paths);
    });
    dialog->open();
    return dialog;
}

void FileBrowserPage::pickAndUploadFiles()
{
    QPointer<QFileDialog> dialog
        = openUploadPicker(QStringLiteral("Upload files"), QFileDialog::ExistingFiles);
    // A slow picker (network mounts, portals) gets the overlay after 100 ms, until it closes.
    auto overlayShown = std::make_shared<bool>(false);
    // Tied to the dialog, so nothing happens if it is gone before the 100 ms are over. The flag is
    // shared with the handler below, which outlives this function.
    QTimer::singleShot(100, dialog, [this, dialog, overlayShown] {
        if (dialog && dialog->isVisible()) {
            *overlayShown = true;
            showLoadingOverlay({ .message = QStringLiteral("Preparing to upload files"), .context = this });
        }
    });
    // Closed or taken down with its page: either way the picker is gone.
    connect(dialog, &QObject::destroyed, [overlayShown] {
        // Hides the overlay only if this picker brought it up. The handler uses the flag alone and
        // not the page, so it also works while the page is being destroyed.
        if (*overlayShown)
            hideLoadingOverlay();
    });
}

void FileBrowserPage::pickAndUploadFolder()
{
    openUploadPicker(QStringLiteral("Upload folder"), QFileDialog::Directory);
}

namespace {

// An upload reads the user's files and never takes them away: the drop is always a copy, whatever
// the source proposes (Move when Shift is held). A source that offers no copy is refused.
bool takeDropAsCopy(QDropEvent *event)
{
    // A false result tells dropEvent() not to upload.
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    // Uses accept() and not acceptProposedAction(), which would put the source's proposal back in
    // place of the copy.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

// Judges by the format alone; whether the links are local files is sorted out at the drop.
void FileBrowserPage::dragEnterEvent(QDragEnterEvent *event)
{
    if (isFilesPage(*m_page) && event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        takeDropAsCopy(event);
    else
        event->ignore();
}

// Repeated for each move, because a modifier pressed during the drag changes the proposed action.
void FileBrowserPage::dragMoveEvent(QDragMoveEvent *event)
{
    if (isFilesPage(*m_page) && event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        takeDropAsCopy(event);
}

void FileBrowserPage::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    if (takeDropAsCopy(event))
        uploadLocalPaths(paths);
}

// Tells whether the upload was taken on, not whether it succeeded. The target footer relies on
// this to decide if the clipboard may be cleared.
bool FileBrowserPage::uploadLocalPaths(const QStringList &paths)
{
    if (!m_services.uploadLocalPaths) {
        showErrorToast(QStringLiteral("Uploads are not available"));
        return false;
    }
    QFuture<QString> queued = m_services.uploadLocalPaths(paths, m_commands->targetFolder()->id);
    // A future still running counts as taken on; a later failure is not seen here.
    if (!queued.isFinished())
        return true;
    try {
        // Does not block, as the future is already finished. It is called because it throws the
        // stored exception again, which turns an immediate failure into false.
        queued.waitForFinished();
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace halvane
