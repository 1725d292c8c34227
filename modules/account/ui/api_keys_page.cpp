/*
 * Shows the hosted storage's access keys and lets the user create and delete them. Requests are
 * chains of futures that first fetch the stored token, then call the API, and end in a step that
 * handles both success and failure. The results land in m_keys and m_error, and render() picks the
 * body from these two. The steps use the page as context, so they run on its thread and are
 * dropped once it is destroyed.
 */
#include "account/ui/api_keys_page.h"

#include "account/hosted_api.h"
#include "account/ui/access_key_secret_dialog.h"
#include "account/ui/access_key_tile.h"
#include "account/ui/create_access_key_dialog.h"
#include "profiles/display_error.h"
#include "s3/requests/s3_client.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/pages/load_error_view.h"
#include "shell/ui/window/page_app_bar.h"
#include "shell/ui/window/svg_icon.h"

#include <QStackedWidget>
#include <QToolButton>
#include <QtConcurrent>

namespace halvane {

namespace {

// Blocks on the network and throws on failure, so it must run on a worker, as openCreateDialog
// does.
QStringList bucketNamesOf(const StorageProfile &profile)
{
    QStringList names;
    for (const S3BucketInfo &bucket : S3Client::fromProfile(profile).listBuckets())
        names << bucket.name;
    return names;
}

} // namespace

ApiKeysPage::ApiKeysPage(HostedApi &api, Options options, QWidget *parent)
    : AccountListPage(QStringLiteral("API keys"), parent)
    , m_api(api)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("ApiKeysPage"));
    // The default is filled in here so that openCreateDialog can call the lister without checking
    // it.
    if (!m_options.listBuckets)
        m_options.listBuckets = bucketNamesOf;
    m_create = new QToolButton(this);
    m_create->setObjectName(QStringLiteral("createKeyButton"));
    m_create->setIcon(svgTintedIcon(QStringLiteral(":/icons/account/add.svg")));
    m_create->setToolTip(QStringLiteral("Create new S3 key"));
    m_create->setAccessibleName(QStringLiteral("Create new S3 key"));
    m_create->setAutoRaise(true);
    appBar()->addAction(m_create);
    connect(m_create, &QToolButton::clicked, this, [this] { (void)openCreateDialog(); });
    // No keys are set yet, so this shows the spinner, which stays until a load ends or showKeys is
    // called.
    render();
    if (m_options.loadOnStart)
        (void)loadAccessKeysPage();
}

void ApiKeysPage::showKeys(const QList<HostedAccessKey> &keys)
{
    m_error.reset();
    m_keys = keys;
    render();
}

QList<AccessKeyTile *> ApiKeysPage::tiles() const
{
    QList<AccessKeyTile *> found;
    // clearList deletes tiles later, so replaced tiles are still children for a moment. The
    // "removed" mark set in render() keeps them out of the result.
    for (AccessKeyTile *tile : m_list->findChildren<AccessKeyTile *>()) {
        if (!tile->property("removed").toBool())
            found << tile;
    }
    return found;
}

QFuture<std::optional<QString>> ApiKeysPage::storedToken()
{
    // No profile and a profile without a token both give nullopt; the API call decides what to do
    // with it.
    return m_api.findStoredManagedProfile().then(this, [](const std::optional<StorageProfile> &profile) {
        return profile ? profile->supabaseAccessToken : std::nullopt;
    });
}

QFuture<void> ApiKeysPage::loadAccessKeysPage()
{
    // Nothing is rendered at this point, so the current body stays until the answer arrives.
    m_error.reset();
    QPointer<ApiKeysPage> guard(this);
    return storedToken()
        .then(this, [this](const std::optional<QString> &token) { return m_api.listHostedAccessKeys(token); })
        .unwrap()
        .then(this, [this](QFuture<QList<HostedAccessKey>> done) {
            // The step takes the future itself rather than its value, so a failure from any
            // earlier step reaches it and is rethrown by result(). It is caught here, so the
            // returned future finishes normally even when the load failed.
            try {
                m_keys = done.result();
            } catch (...) {
                m_error = accountFailureText(std::current_exception());
            }
            render();
            Q_EMIT loaded();
        });
}

void ApiKeysPage::render()
{
    // The order matters: after a failed reload m_keys still holds the old keys, and the error must
    // win over them.
    if (m_error) {
        showBody(new LoadErrorView(
            DisplayError(*m_error), [this] { (void)loadAccessKeysPage(); }, false, m_body));
        return;
    }
    if (!m_keys) {
        showBody(new LoadingSpinner(m_body));
        return;
    }
    if (m_keys->isEmpty()) {
        EmptyStateOptions empty;
        empty.title = QStringLiteral("No API keys");
        empty.message = QStringLiteral("Use top-right icon to create an API key");
        empty.icon = svgTintedIcon(QStringLiteral(":/icons/account/key.svg"));
        showBody(new EmptyStateMessage(empty, m_body));
        return;
    }
    // The marks must be set before the new tiles are added, or tiles() would return old and new
    // ones together.
    for (AccessKeyTile *tile : tiles())
        tile->setProperty("removed", true);
    clearList();
    // One time is taken for the whole list, so all tiles measure ages from the same moment.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_options.clock->nowMs());
    for (const HostedAccessKey &key : *m_keys) {
        auto *tile = new AccessKeyTile(key, now);
        connect(tile, &AccessKeyTile::deleteRequested, this, &ApiKeysPage::requestDelete);
        addTile(tile);
    }
    showBody(m_list);
}

void ApiKeysPage::requestDelete(const QString &accessKeyId)
{
    QPointer<ApiKeysPage> guard(this);
    // Tools that use the key lose access at once, so the page asks first.
    showConfirmDialog(this, QStringLiteral("Delete"),
        QStringLiteral("Delete the key %1? S3 tools that use it lose access.").arg(accessKeyId),
        QStringLiteral("Delete API key?"))
        .then(this, [this, accessKeyId](const std::optional<bool> &answer) {
            // Both a "no" and a dialog closed without an answer, which gives nullopt, end here.
            if (answer != true)
                return;
            LoadingOverlayOptions overlay;
            overlay.context = this;
            (void)showLoadingOverlay(overlay);
            // If the token or delete step fails, the reload is skipped and the last step reports
            // it. A failed reload is not reported as a failed delete, because loadAccessKeysPage
            // handles its own errors and shows them in the page.
            storedToken()
                .then(this,
                    [this, accessKeyId](const std::optional<QString> &token) {
                        return m_api.deleteHostedAccessKey(token, accessKeyId);
                    })
                .unwrap()
                .then(this, [this] { return loadAccessKeysPage(); })
                .unwrap()
                .then(this, [](QFuture<void> done) {
                    try {
                        done.waitForFinished();
                    } catch (...) {
                        showApiFailure(QStringLiteral("Delete has failed. "), std::current_exception());
                    }
                    // Reached after success and failure alike, so the overlay does not stay up
                    // after an error.
                    hideLoadingOverlay();
                });
        });
}

QFuture<void> ApiKeysPage::openCreateDialog()
{
    // The worker gets copies of the lister and the profile, so it does not touch the page, which
    // may be gone before the listing ends.
    const auto lister = m_options.listBuckets;
    return m_api.findStoredManagedProfile()
        .then(this,
            [lister](const std::optional<StorageProfile> &profile) {
                // Throwing sends a missing profile down the same path as a failed listing: a toast
                // and no dialog.
                if (!profile)
                    throw HostedApiError(QStringLiteral("No hosted account is signed in"));
                return QtConcurrent::run([lister, profile = *profile] { return lister(profile); });
            })
        .unwrap()
        .then(this, [this](QFuture<QStringList> done) {
            QStringList buckets;
            try {
                buckets = done.result();
            } catch (...) {
                showApiFailure(QStringLiteral("API key creation failed: "), std::current_exception());
                return;
            }
            // At most one creation dialog is kept; the pointer clears itself once the old one is
            // deleted.
            if (m_createDialog)
                m_createDialog->close();
            m_createDialog = new CreateAccessKeyDialog(buckets, this);
            m_createDialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(m_createDialog, &CreateAccessKeyDialog::generateRequested, this, &ApiKeysPage::generate);
            m_createDialog->open();
        });
}

void ApiKeysPage::generate()
{
    // m_creating stops a second press from making another key while the first request runs.
    if (!m_createDialog || m_creating)
        return;
    m_creating = true;
    // The choices are read before the request starts, since the user may close the dialog while it
    // runs.
    const AccessType type = m_createDialog->chosenAccessType();
    const std::optional<QString> bucket = m_createDialog->chosenBucket();
    // The saved name goes along even when empty.
    const QString name = m_createDialog->values().value(QStringLiteral("keyName"));
    storedToken()
        .then(this,
            [this, type, bucket, name](const std::optional<QString> &token) {
                return m_api.createHostedAccessKey(token, type, bucket, name);
            })
        .unwrap()
        .then(this, [this](QFuture<HostedAccessKey> done) {
            // Cleared before the result is read, so a failed attempt does not block the next one.
            m_creating = false;
            HostedAccessKey key;
            try {
                key = done.result();
            } catch (...) {
                // The dialog stays open so the user can try again.
                showApiFailure(QStringLiteral("API key creation failed: "), std::current_exception());
                return;
            }
            if (m_createDialog)
                m_createDialog->close();
            m_secretDialog = new AccessKeySecretDialog(key, m_options.storageEndpoint, this);
            m_secretDialog->setAttribute(Qt::WA_DeleteOnClose);
            // open() returns at once, so the list reloads behind the dialog and keyCreated is
            // emitted without waiting for that reload.
            m_secretDialog->open();
            (void)loadAccessKeysPage();
            Q_EMIT keyCreated();
        });
}

} // namespace halvane
