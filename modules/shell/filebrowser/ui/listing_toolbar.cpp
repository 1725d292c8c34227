/*
 * Builds the bar once, in the constructor, from the page, mode and rebuild state of that moment.
 * Later calls to syncSort and syncViewMode refresh the sort button and the view button; nothing
 * here updates the rest, so a change of cached mode, selection mode or rebuild state needs a new
 * bar. Presses leave by three ways: sort choices and the cached switch call BrowserCommands,
 * selection, search and refresh are emitted as signals, and the view button writes to AppSettings.
 */
#include "shell/filebrowser/ui/listing_toolbar.h"

#include "browser/browser_controller.h"
#include "browser/file_index_model.h"
#include "core/settings/app_settings.h"
#include "core/settings/enum_labels.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/listing_rules.h"
#include "shell/filebrowser/ui/browser_commands.h"
#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/window/app_theme.h"
#include "shell/ui/window/storage_usage_tile.h"
#include "shell/ui/window/svg_icon.h"

#include <QActionGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace halvane {

namespace {

// Marks the cached switch while that mode is on, and the plain rebuild icon.
const QColor kPrimary(0x3B, 0x82, 0xF6);
const QColor kError(0xFF, 0x52, 0x52);

// One icon size for the whole bar, so that buttons made in different branches line up.
QToolButton *iconButton(QWidget *parent, const QIcon &icon, const QString &tooltip)
{
    return browserIconButton(parent, icon, tooltip, 20);
}

// Encryption can come from a key in the profile or from the rclone remote itself; either one is
// enough.
bool profileIsEncrypted()
{
    const auto profile = ProfileState::instance().current();
    if (!profile)
        return false;
    // A key that is present but empty counts as no key, and the remote type is still looked at.
    if (profile->encryptionKey && !profile->encryptionKey->isEmpty())
        return true;
    // A crypt remote encrypts by its own rclone configuration, so the profile may hold no key for
    // it.
    return profile->rcloneRemoteType == QStringLiteral("crypt");
}

// Cached mode: the rebuild button, red after a failed rebuild, its tooltip the age of the index.
QToolButton *rebuildButton(QWidget *parent, FileIndexModel *index)
{
    // Stays the tooltip when there is no index, no profile or no earlier refresh to tell the age
    // of.
    QString tooltip = QStringLiteral("Rebuild results");
    const auto profile = ProfileState::instance().current();
    if (index && profile) {
        // Both times are in milliseconds and the age text takes seconds: a refresh 90000 ms ago is
        // passed on as 90.
        if (const auto last = index->lastRefreshTime(*profile))
            tooltip = QStringLiteral("Last rebuild: ")
                + relativeAgeText((QDateTime::currentMSecsSinceEpoch() - *last) / 1000);
    }
    const bool failed = index && index->lastRebuildError();
    QToolButton *button = failed ? iconButton(parent, browserGlyph(QStringLiteral("error"), kError), tooltip)
                                 : iconButton(parent, svgIcon(QStringLiteral("refresh"), kPrimary), tooltip);
    // The object name tells the two states apart without comparing icons or tooltips.
    button->setObjectName(failed ? QStringLiteral("rebuildFailed") : QStringLiteral("rebuild"));
    return button;
}

// Adds a bold caption to the menu. The label starts without a parent because the widget action
// takes ownership of it, and the menu owns the action.
QAction *sortHeader(QMenu *menu, const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(12, 8, 12, 4);
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(label);
    // Disabled, so the caption can't be picked like a choice.
    action->setEnabled(false);
    menu->addAction(action);
    return action;
}

} // namespace

// The connections keep the raw commands pointer, so it must not be null and must stay valid for as
// long as the buttons and menu can be used.
ListingToolbar::ListingToolbar(BrowserCommands *commands, bool targetMode, QWidget *parent)
    : QWidget(parent)
{
    auto *browser = commands->browser();
    auto &page = *commands->page();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(2);
    setAccessibleName(QStringLiteral("Listing toolbar"));

    // On other pages the sort and cached members stay null, and so do their accessors' results.
    if (isFilesPage(page)) {
        m_sort = new QToolButton(this);
        m_sort->setToolTip(QStringLiteral("Sorting options"));
        m_sort->setAccessibleName(QStringLiteral("Sorting options"));
        m_sort->setAutoRaise(true);
        m_sort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_sort->setLayoutDirection(Qt::RightToLeft); // arrow after the label
        m_sort->setIconSize(QSize(16, 16));
        m_sort->setPopupMode(QToolButton::InstantPopup);
        // The icon already is an arrow, showing the direction; the style's own menu arrow would be
        // a second one.
        m_sort->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        m_sortMenu = new QMenu(m_sort);
        m_sortMenu->setAccessibleName(QStringLiteral("Sorting options"));
        sortHeader(m_sortMenu, QStringLiteral("DIRECTION"));
        // One check per group: a direction and a column.
        auto *directions = new QActionGroup(m_sortMenu);
        auto *columns = new QActionGroup(m_sortMenu);
        // The lambda below captures this variable by reference, so reassigning it later moves the
        // following choices into the other group.
        QActionGroup *group = directions;
        const auto addChoice = [&](const QString &text, bool current, std::function<void()> run) {
            QAction *action = m_sortMenu->addAction(text);
            action->setCheckable(true);
            action->setChecked(current);
            group->addAction(action);
            // Connected to triggered and not toggled: setChecked in syncSort then updates the
            // checks without running a sort command again.
            connect(action, &QAction::triggered, this, std::move(run));
            return action;
        };
        // Ascending first, descending second: syncSort addresses these two by position. Each
        // choice passes nullopt for the half of the sort it doesn't set.
        for (const auto direction : { EntrySortDirection::asc, EntrySortDirection::desc })
            m_directionActions.append(
                addChoice(sortDirectionLabel(direction), page.sortDirection == direction,
                    [commands, direction] { commands->applySortChoice(std::nullopt, direction); }));
        m_sortMenu->addSeparator();
        sortHeader(m_sortMenu, QStringLiteral("SORT BY"));
        group = columns;
        // This order must match the column list in syncSort, which pairs actions and columns by
        // position.
        for (const auto column : { EntrySortColumn::name, EntrySortColumn::fileSize, EntrySortColumn::type,
                 EntrySortColumn::updatedAt })
            m_columnActions.append(addChoice(sortColumnLabel(column), page.sortColumn == column,
                [commands, column] { commands->applySortChoice(column, std::nullopt); }));
        m_sort->setMenu(m_sortMenu);
        // Gives the button its first text and arrow, which are set nowhere else.
        syncSort(page);
        layout->addWidget(m_sort);

        // The colour shows the present mode while the tooltip names the mode a press leads to. The
        // invalid QColor means the text colour.
        const bool cached = browser->indexMode();
        m_cached = iconButton(this, browserGlyph(QStringLiteral("cached"), cached ? kPrimary : QColor()),
            cached ? QStringLiteral("Switch to standard mode") : QStringLiteral("Switch to cached mode"));
        connect(m_cached, &QToolButton::clicked, this, [commands] { commands->toggleCachedMode(); });
        layout->addWidget(m_cached);
        if (profileIsEncrypted()) {
            layout->addSpacing(10);
            auto *lock = new QLabel(this);
            lock->setPixmap(browserGlyph(QStringLiteral("lock")).pixmap(16, 16));
            lock->setToolTip(QStringLiteral("Encryption enabled"));
            lock->setAccessibleName(QStringLiteral("Encryption enabled"));
            layout->addWidget(lock);
        }
    }
    layout->addStretch(1);

    // The button is left out once selection is on, and with targetMode set; its accessor then
    // gives null.
    if (!browser->selectionMode() && !targetMode) {
        m_selectMode = iconButton(this, browserGlyph(QStringLiteral("select")), QStringLiteral("Enable selection mode"));
        connect(m_selectMode, &QToolButton::clicked, this, &ListingToolbar::selectionModeRequested);
        layout->addWidget(m_selectMode);
    }
    if (isFilesPage(page)) {
        auto *search = iconButton(this, svgIcon(QStringLiteral("search")), QStringLiteral("Search"));
        connect(search, &QToolButton::clicked, this, &ListingToolbar::searchRequested);
        layout->addWidget(search);
    }
    FileIndexModel *index = commands->fileIndex();
    // The spinner needs all three: cached mode, an index and a running rebuild. Outside cached
    // mode the refresh button stays even while the index rebuilds.
    if (browser->indexMode() && index && index->isRebuilding()) {
        m_rebuildSpinner = new LoadingSpinner(this);
        m_rebuildSpinner->setObjectName(QStringLiteral("rebuildSpinner"));
        m_rebuildSpinner->setFixedSize(22, 22);
        layout->addWidget(m_rebuildSpinner);
    } else {
        // Cached mode without an index still gets a rebuild button, as rebuildButton accepts null.
        // Both variants emit the same signal, so the receiver has to tell refresh from rebuild.
        m_refresh = browser->indexMode()
            ? rebuildButton(this, index)
            : iconButton(this, svgIcon(QStringLiteral("refresh")), QStringLiteral("Refresh results"));
        connect(m_refresh, &QToolButton::clicked, this, &ListingToolbar::refreshRequested);
        layout->addWidget(m_refresh);
    }

    // Created blank, but before syncViewMode, which uses the pointer without a check.
    m_viewMode = iconButton(this, QIcon(), QString());
    syncViewMode();
    // A press just stores the next mode. The button's own glyph and tooltip change when
    // syncViewMode is called afterwards.
    connect(m_viewMode, &QToolButton::clicked, this, [] {
        if (auto *settings = AppSettings::instance())
            settings->setFileListMode(nextFileListMode(settings->fileListMode()));
    });
    layout->addWidget(m_viewMode);
}

// The glyph pictures the mode a press switches to, so with grid next in the cycle it is the grid
// glyph. The tooltip is looked up by the current mode. Without settings the current mode counts as
// list.
void ListingToolbar::syncViewMode()
{
    const FileListMode mode
        = AppSettings::instance() ? AppSettings::instance()->fileListMode() : FileListMode::list;
    const FileListMode next = nextFileListMode(mode);
    const QString glyph = next == FileListMode::grid ? QStringLiteral("view-grid")
        : next == FileListMode::compact_list         ? QStringLiteral("view-compact")
                                                     : QStringLiteral("view-list");
    // The name says what a press does now, in every view.
    m_viewMode->setIcon(browserGlyph(glyph));
    m_viewMode->setToolTip(viewModeTooltip(mode));
    m_viewMode->setAccessibleName(viewModeTooltip(mode));
}

void ListingToolbar::syncSort(const ListingPageSource &page)
{
    // Null on pages that are not files pages, where there is nothing to update.
    if (!m_sort)
        return;
    const bool ascending = page.sortDirection == EntrySortDirection::asc;
    m_sort->setText(sortColumnLabel(page.sortColumn));
    m_sort->setIcon(browserGlyph(ascending ? QStringLiteral("arrow-up") : QStringLiteral("arrow-down")));
    m_sort->setAccessibleName(
        QStringLiteral("Sorting options: %1, %2")
            .arg(sortColumnLabel(page.sortColumn), sortDirectionLabel(page.sortDirection)));
    // Same order as the constructor's loop. With the sort on type, the third action gets the check
    // and the other three lose theirs.
    const auto columns = { EntrySortColumn::name, EntrySortColumn::fileSize, EntrySortColumn::type,
        EntrySortColumn::updatedAt };
    int i = 0;
    for (const auto column : columns)
        if (i < m_columnActions.size())
            m_columnActions.at(i++)->setChecked(page.sortColumn == column);
    // Both are written, so a descending sort clears the first and checks the second.
    if (m_directionActions.size() == 2) {
        m_directionActions.at(0)->setChecked(ascending);
        m_directionActions.at(1)->setChecked(!ascending);
    }
}

} // namespace halvane
