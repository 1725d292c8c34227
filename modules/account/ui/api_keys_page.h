#pragma once

#include "account/hosted_api_types.h"
#include "account/ui/access_key_secret_dialog.h"
#include "account/ui/account_page_helpers.h"
#include "account/ui/create_access_key_dialog.h"
#include "core/util/clock.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QToolButton;

namespace halvane {

class AccessKeyTile;
class HostedApi;

// "/s3keys": the S3 access keys of the hosted storage, on the stored hosted profile's token.
// Lists, deletes (after asking) and creates keys; a new key's secret shows once.
class ApiKeysPage : public AccountListPage
{
    Q_OBJECT

public:
    struct Options
    {
        // The hosted storage's S3 endpoint, shown with a new key.
        QString storageEndpoint;
        // The bucket names of the hosted storage (blocking; runs on a worker). The S3 client
        // over the profile when unset.
        std::function<QStringList(const StorageProfile &)> listBuckets;
        Clock *clock = &systemClock();
        // Off for pictures of sample keys (showKeys).
        bool loadOnStart = true;
    };

    ApiKeysPage(HostedApi &api, Options options, QWidget *parent = nullptr);

    // Clears the error and lists the keys again; the old list stays until the new one arrives.
    QFuture<void> loadAccessKeysPage();
    // Lists the buckets, then opens the creation dialog (not when there is no hosted profile or
    // the listing fails).
    QFuture<void> openCreateDialog();
    // Asks, then deletes the key and reloads.
    void requestDelete(const QString &accessKeyId);
    // Shows these keys as if loaded (the screenshot tool's sample data).
    void showKeys(const QList<HostedAccessKey> &keys);

    const std::optional<QList<HostedAccessKey>> &keys() const { return m_keys; }
    const std::optional<QString> &error() const { return m_error; }
    QToolButton *createButton() const { return m_create; }
    QList<AccessKeyTile *> tiles() const;
    CreateAccessKeyDialog *createDialog() const { return m_createDialog; }
    AccessKeySecretDialog *secretDialog() const { return m_secretDialog; }

Q_SIGNALS:
    // Each finished load, delete and creation (tests wait for it).
    void loaded();
    void keyCreated();

private:
    void render();
    void generate();
    QFuture<std::optional<QString>> storedToken();

    HostedApi &m_api;
    Options m_options;
    std::optional<QList<HostedAccessKey>> m_keys;
    std::optional<QString> m_error;
    QToolButton *m_create = nullptr;
    QPointer<CreateAccessKeyDialog> m_createDialog;
    QPointer<AccessKeySecretDialog> m_secretDialog;
    bool m_creating = false;
};

} // namespace halvane
