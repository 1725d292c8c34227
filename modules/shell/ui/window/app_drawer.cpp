/*
 * Builds the drawer's column of entries from the current profile and turns clicks into navigation,
 * shell actions or confirmation dialogs. rebuild() creates the content: it asks drawerEntries for
 * the list, drops what provided() rejects and makes a widget per entry, with the buttons coming
 * from addEntry(). It runs from the constructor, on ProfileState::changed and from setServices(),
 * each time starting from an emptied layout. Plain destinations go through pushRoute(), while
 * quitting and removing a profile first wait for the answer to a dialog.
 */
#include "shell/ui/window/app_drawer.h"

#include "core/util/when_finished.h"

#include "profiles/profile_state.h"
#include "shell/shell_profile_kind.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"
#include "shell/ui/window/drawer_profile_header.h"
#include "shell/ui/window/storage_usage_tile.h"
#include "shell/ui/window/svg_icon.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

AppDrawer::AppDrawer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appDrawer"));
    setFixedWidth(280);
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a stop of its own for Tab (a nameless one): the keyboard goes to its items, and the
    // area scrolls to the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    m_content = new QWidget(scroll);
    scroll->setWidget(m_content);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setSpacing(2);
    connect(&ProfileState::instance(), &ProfileState::changed, this, &AppDrawer::rebuild);
    rebuild();
}

// Appends the button to the end of the layout, so the order of calls is the order on screen.
// m_content owns the button, and m_buttons holds one per entry. Dividers, the profile header and
// the storage tile do not pass through here, so button() returns null for them.
QAbstractButton *AppDrawer::addEntry(DrawerEntry entry, const QString &label, const QString &icon)
{
    auto *button = new QPushButton(svgIcon(icon), label, m_content);
    button->setObjectName(QStringLiteral("drawerEntry"));
    button->setFlat(true);
    button->setIconSize({ 22, 22 });
    button->setMinimumHeight(40);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
    button->setAccessibleName(label);
    m_layout->addWidget(button);
    m_buttons.insert(entry, button);
    return button;
}

void AppDrawer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Q_EMIT shown();
}

void AppDrawer::pushRoute(const QString &route)
{
    Q_EMIT closeRequested();
    if (auto *router = AppRouter::instance())
        router->push(route);
}

// Returns the bare question for zero or a negative count and otherwise adds a second line: 1 gives
// "1 upload is still running and will stop.", 3 gives "3 uploads are still running and will stop."
QString quitQuestion(int unfinishedUploads)
{
    const QString question = QStringLiteral("Are you sure you want to quit app?");
    if (unfinishedUploads <= 0)
        return question;
    const QString running = unfinishedUploads == 1
        ? QStringLiteral("1 upload is still running and will stop.")
        : QStringLiteral("%1 uploads are still running and will stop.").arg(unfinishedUploads);
    return question + QStringLiteral("\n") + running;
}

void AppDrawer::setServices(const RouteTable *routes, const ShellActions *actions)
{
    m_routes = routes;
    m_actions = actions;
    // The entries built so far were filtered without these pointers, and the storage tile was
    // given the old m_actions when it was constructed, so both have to be built anew.
    rebuild();
}

// A route counts as provided when it resolves and the matched pattern also has a page; resolving
// alone is not enough. While the route table or the actions are not set, the entries that depend
// on them are kept. Entries with no check of their own, such as Quit, take the default and stay.
bool AppDrawer::provided(DrawerEntry entry) const
{
    const auto hasPage = [this](const QString &route) {
        if (!m_routes)
            return true;
        const auto match = m_routes->resolve(route);
        return match && m_routes->hasPage(match->pattern);
    };
    switch (entry) {
    case DrawerEntry::accountSettings:
        return hasPage(QStringLiteral("/profile-settings"));
    case DrawerEntry::shareLinks:
        return hasPage(QStringLiteral("/links"));
    case DrawerEntry::sync:
        return hasPage(QStringLiteral("/sync"));
    case DrawerEntry::photoBackup:
        return hasPage(QStringLiteral("/backupController"));
    case DrawerEntry::settings:
        return hasPage(QStringLiteral("/settings"));
    case DrawerEntry::about:
        return hasPage(QStringLiteral("/about"));
    case DrawerEntry::transfers:
        return !m_actions || bool(m_actions->openTransfersPanel);
    default:
        return true;
    }
}

void AppDrawer::rebuild()
{
    // takeAt() hands over each layout item, so it must be deleted here. Its widget goes through
    // deleteLater() instead: if a rebuild is set off during a button's own click, the button must
    // outlive that signal. The final stretch is an item without a widget, hence the null test.
    while (auto *item = m_layout->takeAt(0)) {
        if (auto *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old widgets are about to go, so the lookups are emptied with them and button() and
    // usageTile() cannot return them.
    m_buttons.clear();
    m_tile = nullptr;
    const auto profile = ProfileState::instance().current();
    m_entries = drawerEntries(profile);
    m_entries.removeIf([this](DrawerEntry entry) { return !provided(entry); });
    for (const DrawerEntry entry : std::as_const(m_entries)) {
        switch (entry) {
        case DrawerEntry::profileHeader:
            m_layout->addWidget(new DrawerProfileHeader(*profile, m_content));
            break;
        case DrawerEntry::accountSettings:
            connect(addEntry(entry, QStringLiteral("Account settings"), QStringLiteral("account")),
                &QAbstractButton::clicked, this, [this] { pushRoute(QStringLiteral("/profile-settings")); });
            break;
        case DrawerEntry::transfers:
            connect(addEntry(entry, QStringLiteral("Transfers"), QStringLiteral("transfers")),
                &QAbstractButton::clicked, this, [this] {
                    Q_EMIT closeRequested();
                    // Checked again at click time: with no actions set, provided() lets this entry
                    // through, and the click then just closes the drawer.
                    if (m_actions && m_actions->openTransfersPanel)
                        m_actions->openTransfersPanel();
                });
            break;
        case DrawerEntry::shareLinks:
            connect(addEntry(entry, QStringLiteral("Share links"), QStringLiteral("link")),
                &QAbstractButton::clicked, this, [this] { pushRoute(QStringLiteral("/links")); });
            break;
        case DrawerEntry::divider: {
            auto *line = new QFrame(m_content);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setObjectName(QStringLiteral("drawerDivider"));
            m_layout->addWidget(line);
            break;
        }
        case DrawerEntry::sync:
            connect(addEntry(entry, QStringLiteral("Sync"), QStringLiteral("sync")),
                &QAbstractButton::clicked, this, [this] { pushRoute(QStringLiteral("/sync")); });
            break;
        case DrawerEntry::photoBackup:
            connect(addEntry(entry, QStringLiteral("Photo backup"), QStringLiteral("sync")),
                &QAbstractButton::clicked, this, [this] { pushRoute(QStringLiteral("/backupController")); });
            break;
        case DrawerEntry::settings:
            connect(addEntry(entry, QStringLiteral("Settings"), QStringLiteral("settings")),
                &QAbstractButton::clicked, this, [this] { pushRoute(QStringLiteral("/settings")); });
            break;
        case DrawerEntry::about:
            connect(addEntry(entry, QStringLiteral("About"), QStringLiteral("info")),
                &QAbstractButton::clicked, this, [this] { pushRoute(QStringLiteral("/about")); });
            break;
        case DrawerEntry::removeProfile: {
            // The same hosted test picks the icon in confirmRemoveProfile(); keep the two in step
            // so that the entry and its dialog match.
            const bool hosted = profile && shellProfileKind(*profile) == ShellProfileKind::hosted;
            connect(addEntry(entry, removeProfileLabel(profile),
                        hosted ? QStringLiteral("logout") : QStringLiteral("delete")),
                &QAbstractButton::clicked, this, &AppDrawer::confirmRemoveProfile);
            break;
        }
        case DrawerEntry::quit:
            connect(addEntry(entry, QStringLiteral("Quit"), QStringLiteral("quit")),
                &QAbstractButton::clicked, this, &AppDrawer::confirmQuitApp);
            break;
        case DrawerEntry::storageUsage:
            m_tile = new StorageUsageTile(*profile, m_actions, m_content);
            connect(m_tile, &StorageUsageTile::closeDrawerRequested, this, &AppDrawer::closeRequested);
            m_layout->addWidget(m_tile);
            break;
        }
    }
    m_layout->addStretch();
}

void AppDrawer::confirmQuitApp()
{
    ConfirmDialogOptions options;
    options.icon = svgIcon(QStringLiteral("quit"));
    // The upload count is read once, as the dialog opens; without actions or a counter it is 0 and
    // the question stands alone.
    whenFinished(
        showConfirmDialog(this, QStringLiteral("Quit"),
            quitQuestion(m_actions && m_actions->unfinishedUploads ? m_actions->unfinishedUploads() : 0),
            QStringLiteral("Quit"), options),
        this, [this](std::optional<bool> answer) {
            if (!answer || !*answer)
                return;
            Q_EMIT closeRequested();
            // quitApplication, when set, takes over the whole quit. Otherwise the window is closed
            // first and exit(0) then ends the event loop, which closing one window does not
            // guarantee by itself.
            if (m_actions && m_actions->quitApplication) {
                m_actions->quitApplication();
                return;
            }
            if (auto *window = this->window())
                window->close();
            QCoreApplication::exit(0);
        });
}

void AppDrawer::confirmRemoveProfile()
{
    const auto profile = ProfileState::instance().current();
    const bool hosted = profile && shellProfileKind(*profile) == ShellProfileKind::hosted;
    ConfirmDialogOptions options;
    options.icon = svgIcon(hosted ? QStringLiteral("logout") : QStringLiteral("delete"));
    const QString title = hosted ? QStringLiteral("Log out") : QStringLiteral("Remove");
    const QString message = hosted
        ? QStringLiteral(
            "This will log you out and delete any configuration data associated with this account.")
        : QStringLiteral(
            "This will safely delete your saved S3 credentials and any configuration data associated "
            "with this account.");
    // The callback keeps the profile read when the dialog opened, so a change of the current
    // profile in the meantime does not change which one is removed.
    whenFinished(showConfirmDialog(this, removeProfileLabel(profile), message, title, options), this,
        [this, profile](std::optional<bool> answer) {
            if (!answer || !*answer)
                return;
            Q_EMIT closeRequested();
            const auto goToProfiles = [] {
                if (auto *router = AppRouter::instance())
                    router->go(QStringLiteral("/profiles"));
            };
            // Without a profile or a removal action there is nothing to wait for, and the router
            // goes straight to the profiles. The removal's callbacks take qApp as context and
            // capture nothing of the drawer, so they do not need it to exist still.
            if (profile && m_actions && m_actions->removeProfileAndSignOut)
                // Only a removal that went through leaves for the profiles; a failure says so and stays.
                whenFinished(m_actions->removeProfileAndSignOut(*profile), qApp, goToProfiles,
                    [](const QString &error) { showErrorToast(error); });
            else
                goToProfiles();
        });
}

} // namespace halvane
