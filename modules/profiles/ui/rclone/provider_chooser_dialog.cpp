/*
 * Shows a dialog with the list of providers and a button for a custom one, then hands over to an
 * app route or to a follow-up dialog. The full list is visible at once and is narrowed when rclone
 * reports which back ends it has. A choice that leads onward first sets m_handedOver, so one
 * chooser opens at most one follow-up. Follow-up dialogs belong to the chooser's parent, because
 * the chooser may be deleted on closing, and are announced through dialogOpened.
 */
#include "profiles/ui/rclone/provider_chooser_dialog.h"

#include "profiles/rclone_backends/rclone_backend_catalog.h"
#include "profiles/ui/connection_icons.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/rclone/provider_list_model.h"
#include "profiles/ui/rclone/rclone_backend_form_dialog.h"
#include "profiles/ui/rclone/rclone_config_import_dialog.h"
#include "profiles/ui/rclone/web_login_wait_dialog.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace halvane {

ProviderChooserDialog::ProviderChooserDialog(ConnectionScreenHost host, QWidget *parent)
    : QDialog(parent)
    , m_host(std::move(host))
    , m_model(new ProviderListModel(this))
    , m_list(new QListView(this))
    , m_custom(new QPushButton(QStringLiteral("Custom provider"), this))
{
    setWindowTitle(QStringLiteral("Choose provider"));
    fitConnectionDialogWidth(this, parent ? parent->window() : nullptr);
    auto *title = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(connectionIcon(QStringLiteral("cloud")).pixmap(24, 24));
    title->addWidget(icon);
    title->addSpacing(10);
    title->addWidget(new QLabel(QStringLiteral("Choose provider"), this), 1);
    m_list->setModel(m_model);
    m_list->setIconSize(QSize(24, 24));
    // Lets the view measure one item and reuse the size, so header rows must be as high as the
    // others.
    m_list->setUniformItemSizes(true);
    m_list->setAccessibleName(QStringLiteral("Providers"));
    m_list->setMinimumHeight(420);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_custom, 0, Qt::AlignRight);
    // Both signals are connected: clicked makes a single click enough, and activated covers the
    // keyboard. One gesture can fire both, which activateRow() has to tolerate.
    connect(
        m_list, &QListView::activated, this, [this](const QModelIndex &index) { activateRow(index.row()); });
    connect(
        m_list, &QListView::clicked, this, [this](const QModelIndex &index) { activateRow(index.row()); });
    connect(m_custom, &QPushButton::clicked, this, &ProviderChooserDialog::openCustomProvider);
    // Back ends this rclone was built without cannot be connected; they are not offered.
    if (m_host.loadOnOpen) {
        // The model is a child of the dialog and dies with it, so the late answer has to find out
        // whether it still exists.
        QPointer<ProviderListModel> model(m_model);
        runInRcloneWorker([] {
            return rcloneBackendTypes(getRcloneBridge());
            // On the application, not the dialog: a dialog closed before rclone answers must not be
            // the context of the continuation (Qt asserts on a context destroyed meanwhile).
        }).then(qApp, [model](QFuture<QSet<QString>> done) {
            try {
                if (model)
                    model->keepAvailableBackends(done.result());
            } catch (...) {
                // Without the list every back end stays offered; a missing one fails on connect.
            }
        });
    }
}

// Waits for rclone's answer, so it belongs on the rclone worker. A reply without a provider list
// gives an empty set, not an error.
QSet<QString> rcloneBackendTypes(RcloneBridge &bridge)
{
    QSet<QString> types;
    const QJsonArray providers = callRcloneRpc(bridge, QStringLiteral("config/providers"))
                                     .reply.value(QStringLiteral("providers"))
                                     .toArray();
    for (const QJsonValue &provider : providers) {
        // Both keys are collected because a back end may be known by either; the set absorbs the
        // duplicate when they agree.
        for (const char *key : { "Prefix", "Name" }) {
            const QString name = provider.toObject().value(QLatin1String(key)).toString();
            // Names are reduced to lower case without spaces: "Some Store" becomes "somestore".
            // Whatever is compared with this set must have the same form.
            if (!name.isEmpty())
                types << name.toLower().remove(u' ');
        }
    }
    return types;
}

ProviderChooserDialog *ProviderChooserDialog::open(QWidget *parent, ConnectionScreenHost host)
{
    // The dialog owns itself: it is deleted after closing, so callers must not keep the returned
    // pointer beyond that.
    auto *dialog = new ProviderChooserDialog(std::move(host), parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qualified because the static open() of this class hides the one of QDialog.
    dialog->QDialog::open();
    return dialog;
}

void ProviderChooserDialog::activateRow(int row)
{
    // An invalid index has row -1 and is dropped here as well.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const ProviderListModel::Row &entry = m_model->row(row);
    // A double click also activates; the first hand-over wins.
    if (m_handedOver || entry.kind == ProviderListModel::RowKind::Header)
        return;
    m_handedOver = true;
    switch (entry.kind) {
    case ProviderListModel::RowKind::Hosted:
        // The dialog closes before the route is pushed, so it does not cover the new page.
        // Deletion on close is deferred to the event loop, which is why m_host can still be used
        // afterwards.
        accept();
        m_host.push(QStringLiteral("/login"));
        return;
    case ProviderListModel::RowKind::S3Compatible:
        accept();
        m_host.push(QStringLiteral("/logins3"));
        return;
    // Already turned away above; the case only completes the switch.
    case ProviderListModel::RowKind::Header:
        return;
    case ProviderListModel::RowKind::Backend:
        // Back ends that sign in through the browser go to the waiting dialog, the others to a
        // form for their settings.
        if (RcloneBackendCatalog::isWebLoginBackend(entry.type))
            loginRcloneBackendFromChooser(entry.type);
        else
            openRcloneBackendForm(entry.type);
        return;
    }
}

void ProviderChooserDialog::openRcloneBackendForm(const QString &type)
{
    // Parented to the chooser's parent: as a child of the chooser it would be destroyed together
    // with it.
    auto *form = new RcloneBackendFormDialog(type, m_host, parentWidget());
    form->setAttribute(Qt::WA_DeleteOnClose);
    accept();
    form->open();
    Q_EMIT dialogOpened(form);
}

void ProviderChooserDialog::loginRcloneBackendFromChooser(const QString &type)
{
    // Started while the chooser is still open and, like the form, given the chooser's parent so
    // that it outlives the chooser.
    WebLoginWaitDialog *wait = WebLoginWaitDialog::start(type, m_host, parentWidget());
    accept();
    Q_EMIT dialogOpened(wait);
}

void ProviderChooserDialog::openCustomProvider()
{
    // The button does not pass through activateRow(), so it needs its own test of the flag.
    if (m_handedOver)
        return;
    m_handedOver = true;
    auto *import = new RcloneConfigImportDialog(m_host, parentWidget());
    import->setAttribute(Qt::WA_DeleteOnClose);
    // The chooser closes before the import dialog opens, so two modal dialogs are not stacked.
    accept();
    import->open();
    Q_EMIT dialogOpened(import);
}

} // namespace halvane
