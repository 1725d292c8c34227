#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"
#include "sharing/direct_share_link.h"
#include "sharing/hosted_share_link.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

class SharingServices;

// State of the "/share" sheet; it outlives the sheet, except the link, which a new share clears.
class HostedShareController : public QObject
{
    Q_OBJECT

public:
    explicit HostedShareController(SharingServices &services, QObject *parent = nullptr);

    FileEntryList entries() const { return m_entries; }
    void setEntries(const FileEntryList &entries);
    bool busy() const { return m_busy; }
    bool expiryEnabled() const { return m_expiryEnabled; }
    void setExpiryEnabled(bool on);
    std::optional<QString> link() const { return m_link; }
    void clearLink();
    // The "Valid until" value; written without notification.
    std::optional<QDateTime> expiresAt() const { return m_expiresAt; }
    void setExpiresAt(const std::optional<QDateTime> &at) { m_expiresAt = at; }

    // Makes a link of the entries on the profile. Refused (a failed future) while one is being
    // made, so a double press makes one link. On success the link is kept.
    QFuture<QString> create(const StorageProfile &profile);

Q_SIGNALS:
    void changed();

private:
    void setBusy(bool busy);

    SharingServices &m_services;
    FileEntryList m_entries;
    bool m_busy = false;
    bool m_expiryEnabled = false;
    std::optional<QString> m_link;
    std::optional<QDateTime> m_expiresAt;
};

// What one press of the direct sheet's button made.
struct DirectShareOutcome
{
    std::optional<QString> link;
    // The link carries the bucket's whole key (V1): show it only after the warning was accepted.
    bool carriesBucketKey = false;
    bool removed = false;
};

// State of the "/shareFiles" sheet.
class ShareLinkController : public QObject
{
    Q_OBJECT

public:
    explicit ShareLinkController(SharingServices &services, QObject *parent = nullptr);

    FileEntryList entries() const { return m_entries; }
    void setEntries(const FileEntryList &entries);
    bool busy() const { return m_busy; }
    bool expiryEnabled() const { return m_expiryEnabled; }
    void setExpiryEnabled(bool on);
    bool presignedUrl() const { return m_presignedUrl; }
    // Presigned and unsigned exclude each other.
    void setPresignedUrl(bool on);
    bool unsignedUrl() const { return m_unsignedUrl; }
    void setUnsignedUrl(bool on);
    bool removeLink() const { return m_removeLink; }
    void setRemoveLink(bool on);
    std::optional<QString> link() const { return m_link; }
    bool linkCarriesBucketKey() const { return m_linkCarriesBucketKey; }
    void clearLink();
    bool corsSetupNeeded() const { return m_corsSetupNeeded; }
    void clearCorsSetupNeeded();
    std::optional<QDateTime> expiresAt() const { return m_expiresAt; }
    void setExpiresAt(const std::optional<QDateTime> &at) { m_expiresAt = at; }

    // Whether the press goes to a one-object link rather than a manifest.
    bool makesPlainObjectLink(const StorageProfile &profile) const;
    // One press of "Create"/"Recreate"/"Remove"; refused while busy. A direct link's CORS probe
    // runs after it; a failed probe sets corsSetupNeeded and emits corsProbeFailed.
    QFuture<DirectShareOutcome> create(const StorageProfile &profile);
    // The "CORS setup" button: the share rule merged into the bucket's rules.
    QFuture<void> setupCors(const StorageProfile &profile);

Q_SIGNALS:
    void changed();
    void corsProbeFailed();

private:
    void setBusy(bool busy);

    SharingServices &m_services;
    FileEntryList m_entries;
    bool m_busy = false;
    bool m_expiryEnabled = false;
    bool m_presignedUrl = false;
    bool m_unsignedUrl = false;
    bool m_removeLink = false;
    std::optional<QString> m_link;
    bool m_linkCarriesBucketKey = false;
    bool m_corsSetupNeeded = false;
    std::optional<QDateTime> m_expiresAt;
};

// The list of the links page.
class ShareLinksModel : public QObject
{
    Q_OBJECT

public:
    explicit ShareLinksModel(SharingServices &services, QObject *parent = nullptr);

    QList<HostedShareLink> links() const { return m_links; }
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }

    // Without a current profile nothing changes (the page keeps its progress indicator).
    QFuture<void> loadShareLinks();
    // Rows shown without a request (screenshots).
    void showLinks(const QList<HostedShareLink> &links);
    // Deletes on the server, then drops the rows; a failure leaves the list and propagates.
    QFuture<void> removeShareLink(const QString &shareId);

Q_SIGNALS:
    void changed();

private:
    SharingServices &m_services;
    QList<HostedShareLink> m_links;
    bool m_loading = true;
    std::optional<QString> m_error;
};

} // namespace halvane
