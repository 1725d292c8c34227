#pragma once

#include "core/settings/shared_enums.h"
#include "profiles/storage_profile.h"
#include "profiles/ui/connection_screen_host.h"

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <optional>

class QWidget;

namespace halvane {

// The three kinds of a row of the connections page, decided in this order.
enum class ConnectionRowKind { Hosted, Rclone, S3 };
ConnectionRowKind connectionRowKind(const StorageProfile &profile);

// The rows: stored profiles without rclone ones, then the user's remotes of the dump; hosted
// accounts first (descending id), then by lower-case bucket name (rclone rows have none).
QList<StorageProfile> connectionRows(const QList<StorageProfile> &stored, const QJsonObject &rcloneDump);
void connectionListSortOrder(QList<StorageProfile> &rows);

// What a row shows.
QString connectionRowTitle(const StorageProfile &profile);
QString connectionRowSubtitle(const StorageProfile &profile);
bool hasEncryptionBadge(const StorageProfile &profile);

// The entries of a row's menu (the member's name and label), in order; a divider after the first.
struct ConnectionMenuEntry
{
    QString member;
    QString label;
};
QString connectionMenuToolTip(ConnectionRowKind kind);
QList<ConnectionMenuEntry> connectionMenuEntries(const StorageProfile &profile);

// The state of the connections page ("/profiles"): the rclone configuration dump and the rows
// built from it and the stored profiles. Its operations change stores and the rclone
// configuration on workers and report through the host.
class ConnectionsPageState : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionsPageState(
        ConnectionScreenHost host = ConnectionScreenHost::instance(), QObject *parent = nullptr);

    const QList<StorageProfile> &rows() const { return m_rows; }
    const QJsonObject &rcloneConfig() const { return m_dump; }
    bool isCurrent(const StorageProfile &profile) const;
    const ConnectionScreenHost &host() const { return m_host; }

    // Replaces the rclone configuration dump and rebuilds the rows.
    void setRcloneConfig(const QJsonObject &dump);
    // Reads "config/dump" and rebuilds; a failed read keeps the rows.
    QFuture<void> reloadConnectionsConfigDump();
    // The tap on a row.
    QFuture<void> switchToConnection(const StorageProfile &row);

    // The header menu's actions that need no dialog of the page.
    QFuture<void> importS3Configuration(QWidget *parent);
    QFuture<void> importRcloneConfiguration(QWidget *parent);
    QFuture<void> exportS3Configuration(QWidget *parent);
    QFuture<void> exportRcloneConfiguration(QWidget *parent);
    void openDocumentation(MenuProfileExternalActions member) const;

    // The bulk deletes of the two header dialogs.
    QFuture<void> cleanUpManagedRemotes();
    QFuture<void> deleteAllRcloneConnections();
    QFuture<void> deleteAllS3Connections();

    // The row controls.
    QFuture<void> removeConnection(const StorageProfile &row);
    QFuture<void> setProfileCustomName(const StorageProfile &profile, const std::optional<QString> &name);
    // Gives the failure text to show, none after the rename.
    QFuture<std::optional<QString>> renameRcloneRemote(const StorageProfile &row, const QString &newName);
    QFuture<QString> rcloneIniForRemote(const StorageProfile &row);

Q_SIGNALS:
    void rowsChanged();

private:
    QFuture<void> importS3File(const QString &path);
    QFuture<void> importRcloneFile(const QString &path);
    void rebuild();
    QFuture<void> removeOne(const StorageProfile &profile, bool isCurrent);
    // Removes every row of the kind, then the app-made remotes; gives whether the current went.
    QFuture<bool> deleteAllRowsOfKind(ConnectionRowKind kind);

    ConnectionScreenHost m_host;
    QJsonObject m_dump;
    QList<StorageProfile> m_rows;
};

} // namespace halvane
