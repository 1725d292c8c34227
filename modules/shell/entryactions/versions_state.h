#pragma once

#include "browser/file_entry.h"
#include "profiles/display_error.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class StorageOperations;

// "/versions/" + the key in UTF-8 as URL-safe base64, and back (none for a bad id).
QString versionsRouteFor(const QString &key);
std::optional<QString> versionsKeyFromRouteId(const QString &id);

// A version row: its time, and "Size: …B · eTag: …\nVersion ID: …" or "Entry deleted".
QString versionTileTitle(const ObjectVersionInfo &version);
QString versionTileSubtitle(const ObjectVersionInfo &version);
// A load failure's text without a leading "MinioError: ", then without a leading "Exception: ".
QString cleanVersionsErrorText(QString text);

// The versions screen's state: one key's versions and markers, newest first. UI thread.
class VersionsState : public QObject
{
    Q_OBJECT

public:
    using Lister = std::function<QList<ObjectVersionInfo>(const StorageProfile &, const QString &)>;

    VersionsState(QString key, StorageProfile profile, Lister lister, QObject *parent = nullptr);
    // Through the storage operations (the default app-wide one when none is given).
    static Lister listerOf(std::shared_ptr<StorageOperations> operations);

    const QString &key() const { return m_key; }
    const QString &displayName() const { return m_displayName; }
    const std::optional<QList<ObjectVersionInfo>> &versions() const { return m_versions; }
    bool isLoading() const { return m_loading; }
    const std::optional<DisplayError> &lastError() const { return m_error; }
    const StorageProfile &profile() const { return m_profile; }

    QFuture<void> load();

Q_SIGNALS:
    void changed();

private:
    QString m_key;
    StorageProfile m_profile;
    Lister m_lister;
    QString m_displayName;
    std::optional<QList<ObjectVersionInfo>> m_versions;
    bool m_loading = false;
    std::optional<DisplayError> m_error;
};

} // namespace halvane
