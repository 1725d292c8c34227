#include "profiles/ui/list/connections_page.h"

#include "core/logging/logger.h"
#include "profiles/ui/connection_icons.h"
#include "profiles/ui/list/bulk_delete_dialog.h"
#include "profiles/ui/list/connection_list_model.h"
#include "profiles/ui/list/connection_list_tile.h"
#include "profiles/ui/list/connection_name_dialog.h"
#include "profiles/ui/list/connections_page_state.h"
#include "profiles/ui/rclone/provider_chooser_dialog.h"
#include "profiles/ui/text_preview_dialog.h"
#include "shell/ui/pages/empty_state_message.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace halvane {

namespace {

QWidgetAction *menuHeader(const QString &text, QMenu *menu)
{
    auto *label = new QLabel(text, menu);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(0, 4, 0, 4);
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(label);
    action->setEnabled(false);
    return action;
}

// The icon of a row menu's entry.
QString menuEntryIcon(const QString &member)
{
    static const QHash<QString, QString> icons { { QStringLiteral("sessions"), QStringLiteral("session") },
        { QStringLiteral("buckets"), QStringLiteral("bucket") },
        { QStringLiteral("apikeys"), QStringLiteral("lock") },
        { QStringLiteral("set_custom_name"), QStringLiteral("settings") },
        { QStringLiteral("import_bucket"), QStringLiteral("add") },
        { QStringLiteral("rename_config"), QStringLiteral("settings") },
        { QStringLiteral("ini_export"), QStringLiteral("code") } };
    return icons.value(member, QStringLiteral("info"));
}

// The centred empty-list message.
QWidget *emptyState(QWidget *parent)
{
    EmptyStateOptions options;
    options.title = QStringLiteral("No saved connections");
    options.message = QStringLiteral("Use top-right icon to add a new storage provider");
    options.icon = connectionIcon(QStringLiteral("storage"));
    return new EmptyStateMessage(options, parent);
}

} // namespace

ConnectionsPage::ConnectionsPage(ConnectionScreenHost host, QWidget *parent)
    : QWidget(parent)
    , m_state(new ConnectionsPageState(std::move(host), this))
    , m_model(new ConnectionListModel(*m_state, this))
    , m_tile(new ConnectionListTile(this))
    , m_list(new QListView(this))
    , m_body(new QStackedWidget(this))
    , m_headerMenu(new QMenu(this))
    , m_add(new QToolButton(this))
{
    setObjectName(QStringLiteral("ConnectionsPage"));
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Accounts"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    bar->addWidget(title, 1);
    auto *menuButton = new QToolButton(this);
    menuButton->setIcon(connectionIcon(QStringLiteral("menu")));
    menuButton->setToolTip(QStringLiteral("Import/export/delete credentials, documentation"));
    menuButton->setAccessibleName(menuButton->toolTip());
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setMenu(m_headerMenu);
    m_add->setIcon(connectionIcon(QStringLiteral("add")));
    m_add->setToolTip(QStringLiteral("Add new connection"));
    m_add->setAccessibleName(m_add->toolTip());
    connect(m_add, &QToolButton::clicked, this, &ConnectionsPage::openAddConnectionDialog);
    bar->addWidget(menuButton);
    bar->addWidget(m_add);

    const auto addEntry = [this](const QString &text, const char *icon, MenuProfileExternalActions member) {
        QAction *action = m_headerMenu->addAction(connectionIcon(QString::fromLatin1(icon)), text);
        connect(action, &QAction::triggered, this, [this, member] { runConnectionsMenuAction(member); });
    };
    using M = MenuProfileExternalActions;
    m_headerMenu->addAction(menuHeader(QStringLiteral("S3"), m_headerMenu));
    m_headerMenu->addSeparator();
    addEntry(QStringLiteral("Import S3 configuration"), "import", M::import_configuration_s3);
    addEntry(QStringLiteral("Export S3 configuration"), "export", M::export_configuration_s3);
    addEntry(QStringLiteral("Delete S3 accounts"), "delete", M::delete_profile_s3);
    addEntry(QStringLiteral("How to setup bucket?"), "help", M::open_doc_s3);
    m_headerMenu->addSeparator();
    m_headerMenu->addAction(menuHeader(QStringLiteral("Rclone"), m_headerMenu));
    m_headerMenu->addSeparator();
    addEntry(QStringLiteral("Import Rclone configuration"), "import", M::import_configuration_rclone);
    addEntry(QStringLiteral("Export Rclone configuration"), "export", M::export_configuration_rclone);
    addEntry(QStringLiteral("Delete Rclone accounts"), "delete", M::delete_profile_rclone);
    addEntry(QStringLiteral("How to setup Rclone?"), "help", M::open_doc_rclone);

    m_list->setModel(m_model);
    m_list->setItemDelegate(m_tile);
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(false);
    m_list->setAccessibleName(QStringLiteral("Connections"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        if (index.row() < m_state->rows().size())
            m_state->switchToConnection(m_state->rows().at(index.row()));
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The row's own buttons took the release; their dialog may have removed the row since.
        if (m_tile->takeHandledRelease() || index.row() >= m_state->rows().size())
            return;
        const QRect rect = m_list->visualRect(index);
        const QPoint at = m_list->viewport()->mapFromGlobal(QCursor::pos());
        if (ConnectionListTile::menuButtonRect(rect).contains(at)
            || ConnectionListTile::removeButtonRect(rect).contains(at))
            return;
        m_state->switchToConnection(m_state->rows().at(index.row()));
    });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_list->indexAt(at);
        if (QMenu *menu = index.isValid() ? rowMenu(index.row()) : nullptr)
            menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(
        m_tile, &ConnectionListTile::menuRequested, this, [this](const QModelIndex &index, const QPoint &at) {
            if (QMenu *menu = rowMenu(index.row()))
                menu->popup(at);
        });
    connect(m_tile, &ConnectionListTile::removeRequested, this,
        [this](const QModelIndex &index) { confirmRemoveConnection(index.row()); });
    auto *removeShortcut = new QAction(this);
    removeShortcut->setShortcut(QKeySequence::Delete);
    removeShortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(removeShortcut, &QAction::triggered, this, [this] {
        if (m_list->currentIndex().isValid())
            confirmRemoveConnection(m_list->currentIndex().row());
    });
    m_list->addAction(removeShortcut);

    m_body->addWidget(m_list);
    m_body->addWidget(emptyState(this));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_body, 1);
    connect(m_state, &ConnectionsPageState::rowsChanged, this, &ConnectionsPage::refreshBody);
    refreshBody();
    if (m_state->host().loadOnOpen)
        m_state->reloadConnectionsConfigDump();
}

bool ConnectionsPage::showsEmptyState() const
{
    return m_body->currentIndex() == 1;
}

void ConnectionsPage::refreshBody()
{
    m_body->setCurrentIndex(m_state->rows().isEmpty() ? 1 : 0);
}

void ConnectionsPage::openAddConnectionDialog()
{
    ProviderChooserDialog *chooser = ProviderChooserDialog::open(this, m_state->host());
    Q_EMIT dialogOpened(chooser);
}

void ConnectionsPage::runConnectionsMenuAction(MenuProfileExternalActions member)
{
    using M = MenuProfileExternalActions;
    switch (member) {
    case M::open_doc_s3:
    case M::open_doc_rclone:
        m_state->openDocumentation(member);
        return;
    case M::delete_profile_s3:
    case M::delete_profile_rclone:
        showDeleteDialog(member);
        return;
    case M::import_configuration_s3:
        m_state->importS3Configuration(this);
        return;
    case M::import_configuration_rclone:
        m_state->importRcloneConfiguration(this);
        return;
    case M::export_configuration_s3:
        m_state->exportS3Configuration(this);
        return;
    case M::export_configuration_rclone:
        m_state->exportRcloneConfiguration(this);
        return;
    case M::manage_accounts:
        m_state->host().go(QStringLiteral("/manage-accounts"));
        return;
    }
}

void ConnectionsPage::showDeleteDialog(MenuProfileExternalActions member)
{
    const bool rclone = member == MenuProfileExternalActions::delete_profile_rclone;
    auto *dialog = new BulkDeleteDialog(
        rclone ? QStringLiteral("Delete Rclone accounts") : QStringLiteral("Delete S3 accounts"), rclone,
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &BulkDeleteDialog::autoGeneratedOnly, this, [this, dialog] {
        m_state->cleanUpManagedRemotes();
        dialog->accept();
    });
    connect(dialog, &BulkDeleteDialog::deleteAll, this, [this, dialog, rclone] {
        if (rclone)
            m_state->deleteAllRcloneConnections();
        else
            m_state->deleteAllS3Connections();
        dialog->accept();
    });
    dialog->open();
    Q_EMIT dialogOpened(dialog);
}

QMenu *ConnectionsPage::rowMenu(int row)
{
    if (row < 0 || row >= m_state->rows().size())
        return nullptr;
    const StorageProfile profile = m_state->rows().at(row);
    const QList<ConnectionMenuEntry> entries = connectionMenuEntries(profile);
    if (entries.isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTip(connectionMenuToolTip(connectionRowKind(profile)));
    for (int i = 0; i < entries.size(); ++i) {
        QAction *action
            = menu->addAction(connectionIcon(menuEntryIcon(entries.at(i).member)), entries.at(i).label);
        connect(action, &QAction::triggered, this,
            [this, row, member = entries.at(i).member] { profileMenuAction(row, member); });
        if (i == 0)
            menu->addSeparator();
    }
    return menu;
}

void ConnectionsPage::profileMenuAction(int row, const QString &member)
{
    if (row < 0 || row >= m_state->rows().size())
        return;
    const StorageProfile profile = m_state->rows().at(row);
    const ConnectionScreenHost &host = m_state->host();
    if (member == u"sessions")
        host.push(QStringLiteral("/sessions"));
    else if (member == u"buckets")
        host.push(QStringLiteral("/buckets"));
    else if (member == u"apikeys")
        host.push(QStringLiteral("/s3keys"));
    else if (member == u"import_bucket")
        host.push(QStringLiteral("/logins3"), std::any(profile));
    else if (member == u"set_custom_name")
        showCustomNameDialog(profile);
    else if (member == u"rename_config")
        showRenameDialog(profile);
    else if (member == u"ini_export")
        showRcloneIniPreview(profile);
}

void ConnectionsPage::showCustomNameDialog(const StorageProfile &row)
{
    auto *dialog
        = new ConnectionNameDialog(QStringLiteral("Custom name"), row.profileName.value_or(QString()),
            { QStringLiteral("Use default"), QStringLiteral("Cancel"), QStringLiteral("Save") }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ConnectionNameDialog> guard(dialog);
    connect(dialog, &ConnectionNameDialog::buttonPressed, this, [this, guard, row](int button) {
        if (!guard)
            return;
        if (button == 1) {
            guard->reject();
            return;
        }
        std::optional<QString> name;
        if (button == 2) {
            if (!guard->validate())
                return;
            name = guard->name();
        }
        m_state->setProfileCustomName(row, name).then(this, [guard, name](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (const std::exception &error) {
                Logger::get(QLatin1String(kInstanceLoggerName))
                    .warning(QStringLiteral("Custom name not stored: ") + QString::fromUtf8(error.what()));
                return;
            }
            if (name)
                Logger::get(QLatin1String(kInstanceLoggerName))
                    .info(QStringLiteral("Custom profile name set"));
            if (guard)
                guard->accept();
        });
    });
    dialog->open();
    Q_EMIT dialogOpened(dialog);
}

void ConnectionsPage::showRenameDialog(const StorageProfile &row)
{
    auto *dialog = new ConnectionNameDialog(QStringLiteral("Edit name"),
        row.rcloneRemoteName.value_or(QString()), { QStringLiteral("Cancel"), QStringLiteral("Save") }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ConnectionNameDialog> guard(dialog);
    connect(dialog, &ConnectionNameDialog::buttonPressed, this, [this, guard, row](int button) {
        if (!guard)
            return;
        if (button == 0) {
            guard->reject();
            return;
        }
        if (!guard->validate())
            return;
        m_state->renameRcloneRemote(row, guard->name())
            .then(this, [guard](const std::optional<QString> &failure) {
                if (guard && !failure)
                    guard->accept();
            });
    });
    dialog->open();
    Q_EMIT dialogOpened(dialog);
}

void ConnectionsPage::showRcloneIniPreview(const StorageProfile &row)
{
    QPointer<ConnectionsPage> self(this);
    m_state->rcloneIniForRemote(row).then(this, [self](QFuture<QString> done) {
        QString text;
        try {
            text = done.result();
        } catch (const std::exception &error) {
            if (self)
                self->m_state->host().errorToast(QString::fromUtf8(error.what()));
            return;
        }
        if (!self)
            return;
        auto *dialog = new TextPreviewDialog(QStringLiteral("Config .ini preview"), text, self);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        Q_EMIT self->dialogOpened(dialog);
    });
}

QFuture<void> ConnectionsPage::confirmRemoveConnection(int row)
{
    if (row < 0 || row >= m_state->rows().size())
        return QtFuture::makeReadyFuture();
    const StorageProfile profile = m_state->rows().at(row);
    const bool hosted = connectionRowKind(profile) == ConnectionRowKind::Hosted;
    const ConnectionScreenHost &host = m_state->host();
    if (!host.confirm)
        return QtFuture::makeReadyFuture();
    return host
        .confirm(this,
            hosted ? QStringLiteral("Would you like to log out?") : QStringLiteral("Remove credentials?"),
            QString(), hosted ? QStringLiteral("Log out") : QStringLiteral("Remove"))
        .then(this,
            [this, host, profile](const std::optional<bool> &confirmed) {
                if (confirmed != true)
                    return QtFuture::makeReadyFuture();
                return m_state->removeConnection(profile).then(this, [host](QFuture<void> done) {
                    try {
                        done.waitForFinished();
                    } catch (const std::exception &error) {
                        host.errorToast(QString::fromUtf8(error.what()));
                    }
                });
            })
        .unwrap();
}

} // namespace halvane
