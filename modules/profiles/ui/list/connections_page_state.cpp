/*
 * Builds the rows of the connections page from two sources, the stored profiles and a cached
 * rclone configuration dump, and carries out the page's switches, imports, exports, renames and
 * deletions. Free functions classify, sort and label a row; the state object keeps the dump and
 * the rows and rebuilds the rows when the profile state changes or a new dump is set. Because a
 * rebuild reuses the cached dump, a change in rclone's configuration shows only after
 * reloadConnectionsConfigDump(). File and rclone work goes to workers, and continuations report
 * through a copy of the host. Removing a profile has a fixed order: state reset, remotes, stored
 * profile, local databases.
 */
#include "profiles/ui/list/connections_page_state.h"

#include "core/logging/logger.h"
#include "core/resources/app_directories.h"
#include "profiles/exchange/connection_export.h"
#include "profiles/exchange/connection_import.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_options.h"
#include "profiles/profile_store.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/remotes/managed_remote_names.h"
#include "rclone/remotes/managed_remotes.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone/remotes/remote_config_export.h"
#include "rclone/remotes/remote_config_import.h"
#include "rclone/remotes/remote_rename.h"
#include "s3/checks/connection_check.h"
#include "storage/profile_database_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Turns an exception from profileStorageId() into an empty string, so callers need no try block.
// Empty means that no id could be derived, and deleteLocalDatabasesOf() relies on that to stop
// early.
QString storageIdOrEmpty(const StorageProfile &profile)
{
    try {
        return profileStorageId(profile);
    } catch (const std::exception &) {
        return {};
    }
}

// The same conversion for the profile id, which isCurrent() compares.
QString idOrEmpty(const StorageProfile &profile)
{
    try {
        return profileId(profile);
    } catch (const std::exception &) {
        return {};
    }
}

// The profile's own remotes: an rclone profile's remote, or the app-made remotes of an S3 or
// hosted profile. Those of other profiles stay.
void deleteRemotesOf(const StorageProfile &profile)
{
    // The calls below wait for rclone, which is why removeOne() runs this function through
    // runInRcloneWorker().
    RcloneBridge &bridge = getRcloneBridge();
    // An rclone profile stands for exactly one remote, the one the user chose to remove, so it is
    // deleted by name without the app-made test used further down.
    if (profile.rcloneRemoteName) {
        rcloneConfigDelete(bridge, *profile.rcloneRemoteName);
        return;
    }
    // For other profiles the names are derived from the profile. If that throws, there is nothing
    // to look for, and the normal return lets the rest of the removal go on.
    ManagedRemoteNames names;
    try {
        names = managedRemoteNames(profile);
    } catch (const std::exception &) {
        return;
    }
    const QJsonObject config = rcloneRemotesConfig(bridge);
    for (const QString &name : { names.encryptedView, names.plainView, names.storage }) {
        // Both tests are needed: the remote may not exist, and a remote the user made may happen
        // to carry the same name. The second is told apart by its parameters and is kept.
        if (config.contains(name) && isAppManagedRemote(config.value(name).toObject()))
            rcloneConfigDelete(bridge, name);
    }
}

// The profile's local databases, unless a remaining profile shares their folder.
void deleteLocalDatabasesOf(const StorageProfile &profile, const QList<StorageProfile> &remaining)
{
    const QString storageId = storageIdOrEmpty(profile);
    // Without an id there is no folder to point at, and a recursive delete must not start from a
    // path built on an empty id.
    if (storageId.isEmpty())
        return;
    // Databases are kept per storage id, not per profile. If A and B both give the id "x",
    // removing A leaves the folder alone; removing B later finds no other "x" and deletes it.
    for (const StorageProfile &other : remaining) {
        if (storageIdOrEmpty(other) == storageId)
            return;
    }
    try {
        QDir(profileDatabaseDir(appSupportFolder(), storageId)).removeRecursively();
    } catch (const std::exception &error) {
        // The stored profile is already gone when this runs, so an exception here is only logged
        // and does not turn the whole removal into a failure.
        log().warning(QStringLiteral("Local databases not removed: ") + QString::fromUtf8(error.what()));
    }
}

// Reads the whole file on a worker. A file that cannot be opened and an empty file both give none,
// so the importers show one message for the two. The path must hold a value, because it is
// dereferenced without a test; it is captured by value since the worker runs after this call has
// returned.
QFuture<std::optional<QByteArray>> readPickedFile(const std::optional<QString> &path)
{
    return runOnWorker([path]() -> std::optional<QByteArray> {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty())
            return std::nullopt;
        return bytes;
    });
}

} // namespace

// The first match wins: a profile with both a managedUserId and an rcloneRemoteName counts as
// Hosted. S3 is the fallback and is not tested for.
ConnectionRowKind connectionRowKind(const StorageProfile &profile)
{
    if (profile.managedUserId)
        return ConnectionRowKind::Hosted;
    if (profile.rcloneRemoteName)
        return ConnectionRowKind::Rclone;
    return ConnectionRowKind::S3;
}

void connectionListSortOrder(QList<StorageProfile> &rows)
{
    // Stability matters for rows with equal keys, such as rclone rows without a bucket name: they
    // stay in the order in which they were appended. An empty name also sorts before "alpha", so
    // those rows come ahead of the S3 ones.
    std::stable_sort(rows.begin(), rows.end(), [](const StorageProfile &a, const StorageProfile &b) {
        // Past this test either both sides have an id or neither has, so checking a alone is
        // enough to dereference both. Example: hosted ids 3 and 7 with buckets "Beta" and "alpha"
        // end up as 7, 3, alpha, Beta.
        if (a.managedUserId.has_value() != b.managedUserId.has_value())
            return a.managedUserId.has_value();
        if (a.managedUserId)
            return *a.managedUserId > *b.managedUserId;
        return a.bucketName.toLower() < b.bucketName.toLower();
    });
}

QList<StorageProfile> connectionRows(const QList<StorageProfile> &stored, const QJsonObject &rcloneDump)
{
    QList<StorageProfile> rows;
    // Stored rclone profiles are left out because the dump supplies the rclone rows; keeping both
    // would list a remote twice. It also means that an empty dump gives no rclone rows, even when
    // such profiles are stored.
    for (const StorageProfile &profile : stored) {
        if (!profile.rcloneRemoteName)
            rows << profile;
    }
    rows << profilesFromRcloneDump(rcloneDump);
    connectionListSortOrder(rows);
    return rows;
}

QString connectionRowTitle(const StorageProfile &profile)
{
    switch (connectionRowKind(profile)) {
    case ConnectionRowKind::Hosted:
        return QStringLiteral("Halvane account");
    case ConnectionRowKind::Rclone:
        // A custom name wins, then the remote's name; an S3 row falls back to its bucket name in
        // the same way.
        return profile.profileName.value_or(profile.rcloneRemoteName.value_or(QString()));
    case ConnectionRowKind::S3:
        return profile.profileName.value_or(profile.bucketName);
    }
    return {};
}

QString connectionRowSubtitle(const StorageProfile &profile)
{
    switch (connectionRowKind(profile)) {
    case ConnectionRowKind::Hosted:
        return profile.managedUserEmail.value_or(QString());
    case ConnectionRowKind::Rclone:
        return profile.rcloneRemoteType.value_or(QStringLiteral("Unknown back-end type"));
    case ConnectionRowKind::S3: {
        // The first line of the subtitle is the key id, the second the host, with the endpoint
        // standing in when no host is set. The port is added only when it differs from the https
        // default: host "box" with port 9000 shows "box:9000", with 443 or no port just "box".
        QString host = profile.host.value_or(profile.endpoint);
        if (profile.port && *profile.port != 443)
            host += QStringLiteral(":") + QString::number(*profile.port);
        return profile.keyId + QStringLiteral("\n") + host;
    }
    }
    return {};
}

bool hasEncryptionBadge(const StorageProfile &profile)
{
    // An unset rcloneRemoteType compares unequal to "crypt", so the optional needs no separate
    // test. Either a key in the profile or a crypt remote is enough for the badge.
    return profile.encryptionKey.has_value() || profile.rcloneRemoteType == QStringLiteral("crypt");
}

QString connectionMenuToolTip(ConnectionRowKind kind)
{
    switch (kind) {
    case ConnectionRowKind::Hosted:
        return QStringLiteral("Sessions, buckets, API keys");
    case ConnectionRowKind::S3:
        return QStringLiteral("Set custom name, setup new bucket");
    case ConnectionRowKind::Rclone:
        return QStringLiteral("Rename config, export .ini");
    }
    return {};
}

QList<ConnectionMenuEntry> connectionMenuEntries(const StorageProfile &profile)
{
    // A hosted profile that also names an rclone remote does not match here. connectionRowKind()
    // still calls it Hosted, so it reaches the break below and gets an empty menu.
    if (profile.managedUserId && !profile.rcloneRemoteName)
        return { { QStringLiteral("sessions"), QStringLiteral("Sessions") },
            { QStringLiteral("buckets"), QStringLiteral("Buckets") },
            { QStringLiteral("apikeys"), QStringLiteral("API keys") } };
    switch (connectionRowKind(profile)) {
    case ConnectionRowKind::S3:
        return { { QStringLiteral("set_custom_name"), QStringLiteral("Set custom name") },
            { QStringLiteral("import_bucket"), QStringLiteral("Reuse connection details") } };
    case ConnectionRowKind::Rclone:
        return { { QStringLiteral("rename_config"), QStringLiteral("Rename config") },
            { QStringLiteral("ini_export"), QStringLiteral("Show .ini config") } };
    case ConnectionRowKind::Hosted:
        break;
    }
    return {};
}

ConnectionsPageState::ConnectionsPageState(ConnectionScreenHost host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    // m_host is used because the host parameter has been moved from by now.
    connect(&m_host.controller().state(), &ProfileState::changed, this, &ConnectionsPageState::rebuild);
    // Fills the rows at once, so rows() is usable before the first change signal. The dump is
    // still empty, so rclone rows appear only after a dump has been loaded; the constructor does
    // not start that read.
    rebuild();
}

void ConnectionsPageState::rebuild()
{
    // The list is replaced as a whole. Iterators or element references taken from rows() must not
    // be kept across a rebuild, which any profile state change can trigger.
    m_rows = connectionRows(m_host.controller().state().profiles(), m_dump);
    Q_EMIT rowsChanged();
}

bool ConnectionsPageState::isCurrent(const StorageProfile &profile) const
{
    // Matches by id instead of by whole profile, so a row built from the dump can be recognised as
    // the current profile taken from the state. With no current profile the answer is false.
    const std::optional<StorageProfile> current = m_host.controller().state().current();
    return current && idOrEmpty(*current) == idOrEmpty(profile);
}

void ConnectionsPageState::setRcloneConfig(const QJsonObject &dump)
{
    m_dump = dump;
    rebuild();
}

QFuture<void> ConnectionsPageState::reloadConnectionsConfigDump()
{
    // The continuation runs on a context that is not this object, so the page may be gone when
    // rclone answers. The pointer is then null and the dump is dropped.
    QPointer<ConnectionsPageState> self(this);
    return runInRcloneWorker([] {
        return rcloneRemotesConfig(getRcloneBridge());
    }).then(pageOutlivingContext(), [self](QFuture<QJsonObject> done) {
        try {
            // Read before the page is tested, so a failed read is logged even after the page has
            // closed.
            const QJsonObject dump = done.result();
            if (self)
                self->setRcloneConfig(dump);
        } catch (...) {
            // The exception ends here: the returned future finishes normally, and callers that
            // chain on it go on whether or not the reload worked.
            log().warning(QStringLiteral("Rclone config reload failed: ")
                + connectionFailureText(std::current_exception()));
        }
    });
}

QFuture<void> ConnectionsPageState::switchToConnection(const StorageProfile &row)
{
    // A copy for the continuations, which run after this call has returned.
    const ConnectionScreenHost host = m_host;
    host.overlay(QStringLiteral("Please wait..."));
    // A hosted row is not checked or looked up here; the login route takes over, and the overlay
    // is taken down before leaving.
    if (connectionRowKind(row) == ConnectionRowKind::Hosted) {
        host.go(QStringLiteral("/login"));
        host.hideOverlay();
        return QtFuture::makeReadyFuture();
    }
    QFuture<StorageProfile> chosen;
    if (connectionRowKind(row) == ConnectionRowKind::S3) {
        // The connection check yields the profile to switch to, which need not be the row itself,
        // so its result is used from here on.
        chosen = validateS3Connection(host.checkUi(), row);
    } else {
        // An rclone row was rebuilt from the dump, so the stored profile with the same remote name
        // is preferred. A remote that has no stored profile yet is used as the row describes it.
        chosen = runOnWorker([row] {
            for (const StorageProfile &stored : ProfileStore().listStoredProfiles()) {
                if (stored.rcloneRemoteName == row.rcloneRemoteName)
                    return stored;
            }
            return row;
        });
    }
    // Taking the future instead of its value lets exceptions from the check or the lookup arrive
    // in the try block; with a plain value this continuation would be skipped and the overlay
    // would stay up.
    return chosen.then(this, [host, row](QFuture<StorageProfile> done) {
        try {
            host.switchToNewProfile(done.result());
        } catch (...) {
            const QString text = connectionFailureText(std::current_exception());
            log().warning(QStringLiteral("Login has failed. Error: ") + text);
            // The button switches to the row as it was tapped, without the outcome of the check.
            // Its callback holds its own host and row because it may run long after this function.
            host.toast(QStringLiteral("Login has failed. Check logs for more details."), 4000,
                QStringLiteral("Switch anyway"), [host, row] { host.switchToNewProfile(row); });
        }
        host.hideOverlay();
    });
}

void ConnectionsPageState::openDocumentation(MenuProfileExternalActions member) const
{
    // Any member other than open_doc_s3 opens the providers page.
    m_host.open(documentationUrl(member == MenuProfileExternalActions::open_doc_s3
            ? QStringLiteral("/setup/bucket/")
            : QStringLiteral("/setup/providers/#setup")));
}

namespace {

// The picked file, none when nothing was picked or nothing can pick.
QFuture<std::optional<QString>> pickFileOf(const ConnectionScreenHost &host, QWidget *parent)
{
    if (!host.pickFile)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    return host.pickFile(parent);
}

} // namespace

QFuture<void> ConnectionsPageState::importS3Configuration(QWidget *parent)
{
    // The continuation itself returns a future, and unwrap() flattens the nesting, so the caller's
    // future finishes when the import does and not when the file is picked. Picking nothing counts
    // as a normal end, without a message.
    return pickFileOf(m_host, parent)
        .then(this,
            [this](const std::optional<QString> &path) {
                if (!path)
                    return QtFuture::makeReadyFuture();
                return importS3File(*path);
            })
        .unwrap();
}

QFuture<void> ConnectionsPageState::importS3File(const QString &path)
{
    const ConnectionScreenHost host = m_host;
    // The later steps use the controller as their context, so an import that has started can
    // finish after the page is closed. Those steps must not touch this object.
    ProfileController &controller = m_host.controller();
    return readPickedFile(path)
        .then(this,
            [host, &controller](const std::optional<QByteArray> &bytes) {
                if (!bytes) {
                    host.errorToast(QStringLiteral("No file data received"));
                    return QtFuture::makeReadyFuture();
                }
                host.toast(QStringLiteral("Importing profiles..."));
                return runOnWorker([bytes] {
                    // The pause holds up the worker, not the thread that shows the toast.
                    QThread::msleep(300);
                    return importS3ProfilesFile(*bytes);
                })
                    .then(&controller,
                        [&controller](const QList<StorageProfile> &profiles) {
                            // Storing runs back in the controller's thread, with the profiles the
                            // worker has parsed. If parsing threw, this step is skipped and the
                            // exception travels on to the last one.
                            return controller.addProfilesToStore(profiles);
                        })
                    .unwrap()
                    .then(&controller, [host](QFuture<void> done) {
                        try {
                            // The future is already finished, so this does not block; it rethrows
                            // what parsing or storing has thrown.
                            done.waitForFinished();
                            host.toast(QStringLiteral("Profiles imported successfully"));
                        } catch (const S3ImportFormatError &error) {
                            // A format error carries a message meant for the user and is shown as
                            // it is. Its handler has to stand before the catch-all, which adds a
                            // prefix and logs.
                            host.errorToast(error.message());
                        } catch (...) {
                            // A file that is not an export must say so, not end in silence.
                            const QString text = connectionFailureText(std::current_exception());
                            log().warning(QStringLiteral("S3 import failed: ") + text);
                            host.errorToast(QStringLiteral("Import failed: ") + text);
                        }
                    });
            })
        .unwrap();
}

QFuture<void> ConnectionsPageState::importRcloneConfiguration(QWidget *parent)
{
    return pickFileOf(m_host, parent)
        .then(this,
            [this](const std::optional<QString> &path) {
                if (!path)
                    return QtFuture::makeReadyFuture();
                return importRcloneFile(*path);
            })
        .unwrap();
}

QFuture<void> ConnectionsPageState::importRcloneFile(const QString &path)
{
    const ConnectionScreenHost host = m_host;
    QPointer<ConnectionsPageState> self(this);
    // Unlike the S3 import, the later steps stay tied to the page, because they end in a reload of
    // its dump.
    return readPickedFile(path)
        .then(this,
            [host, self](const std::optional<QByteArray> &bytes) {
                if (!bytes) {
                    host.errorToast(QStringLiteral("No file data received"));
                    return QtFuture::makeReadyFuture();
                }
                return importRcloneConfigTextAsync(QString::fromUtf8(*bytes))
                    .then(self.get(),
                        [host, self](const std::optional<QString> &failure) {
                            // A failed import arrives here as a value, not as an exception: the
                            // optional holds the text to show, and none means success.
                            if (failure) {
                                host.errorToast(QStringLiteral("Rclone import failed: ") + *failure);
                                return QtFuture::makeReadyFuture();
                            }
                            // The reload comes before the toast, so the new remotes are listed
                            // when it appears. Since the reload handles its own errors, the toast
                            // speaks for the import only.
                            return self->reloadConnectionsConfigDump().then(
                                [host] { host.toast(QStringLiteral("Config imported")); });
                        })
                    .unwrap();
            })
        .unwrap();
}

namespace {

QFuture<void> shareExportedFile(const ConnectionScreenHost &host, QFuture<QString> written)
{
    // The application is the context, so the result of an export is reported even when the page
    // has closed in the meantime.
    return written.then(QCoreApplication::instance(), [host](QFuture<QString> done) {
        try {
            // Rethrows a failure of the writing worker without using the path it returns on
            // success.
            done.waitForFinished();
        } catch (...) {
            // No file was written: say so, or the user looks for a file that is not there.
            const QString text
                = QStringLiteral("Exporting has failed: ") + connectionFailureText(std::current_exception());
            log().warning(text);
            host.errorToast(text);
            return;
        }
        host.overlay(QStringLiteral("Sharing file..."));
        host.toast(QStringLiteral("Profiles exported"), 5000);
        host.hideOverlay();
    });
}

// Only an explicit "Export" goes on.
QFuture<bool> confirmExport(
    const ConnectionScreenHost &host, QWidget *parent, const QString &title, const QString &message)
{
    // With no way to ask, the answer is no: credentials are not written to disk without a
    // confirmation.
    if (!host.confirm)
        return QtFuture::makeReadyFuture(false);
    return host.confirm(parent, title, message, QStringLiteral("Export"))
        .then([](const std::optional<bool> &answer) { return answer == true; });
}

} // namespace

QFuture<void> ConnectionsPageState::exportS3Configuration(QWidget *parent)
{
    return confirmExport(m_host, parent, QStringLiteral("Export S3 configuration"),
        QStringLiteral("This will export your S3 credentials and save them to your Downloads folder. You "
                       "can always reimport this file back to Halvane.\n\nThis file contains sensitive "
                       "data and should be stored safely.\n\nAre you sure?"))
        .then(this,
            [this](bool confirmed) {
                if (!confirmed)
                    return QtFuture::makeReadyFuture();
                // Tested after the dialog, because the rows may have changed while it was open.
                if (m_rows.isEmpty()) {
                    m_host.toast(QStringLiteral("No profiles to export"));
                    return QtFuture::makeReadyFuture();
                }
                // Copied in the page's thread, so the worker does not read m_rows while a rebuild
                // replaces it.
                const QList<StorageProfile> rows = m_rows;
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                return shareExportedFile(
                    m_host, runOnWorker([rows, now] { return exportS3Profiles(rows, now); }));
            })
        .unwrap();
}

QFuture<void> ConnectionsPageState::exportRcloneConfiguration(QWidget *parent)
{
    return confirmExport(m_host, parent, QStringLiteral("Export Rclone configuration"),
        QStringLiteral("This will export your Rclone credentials and save them to your Downloads folder. "
                       "You can reimport this file into Halvane at any time.\n\nThis file contains "
                       "sensitive data and should be stored securely.\n\nAre you sure?"))
        .then(this,
            [this](bool confirmed) {
                if (!confirmed)
                    return QtFuture::makeReadyFuture();
                // The content comes from rclone's own configuration and not from m_rows, so there
                // is no test for empty rows as in the S3 export.
                return shareExportedFile(
                    m_host, exportRcloneConfigAsync(QDateTime::currentMSecsSinceEpoch()));
            })
        .unwrap();
}

QFuture<void> ConnectionsPageState::cleanUpManagedRemotes()
{
    const ConnectionScreenHost host = m_host;
    // The future delivers the number of remotes, which managedRemotesCleanupNotice() turns into
    // the text. An exception is shown as an error, so the returned future still ends normally.
    return deleteManagedRcloneRemotesAsync().then(this, [host](QFuture<int> done) {
        try {
            host.toast(managedRemotesCleanupNotice(done.result()));
        } catch (...) {
            host.errorToast(connectionFailureText(std::current_exception()));
        }
    });
}

QFuture<void> ConnectionsPageState::removeOne(const StorageProfile &profile, bool isCurrent)
{
    ProfileController &controller = m_host.controller();
    // The current profile is let go of before its remotes and databases disappear. For other
    // profiles a finished future keeps the chain the same.
    QFuture<void> reset = isCurrent ? controller.resetStateForProfileSwitch() : QtFuture::makeReadyFuture();
    // The steps hang on the controller and hold copies of the profile, so closing the page does
    // not stop a removal halfway. A failing step skips the ones after it: if the remotes cannot be
    // deleted, the profile stays stored and can be removed again.
    return reset
        .then(&controller, [profile] { return runInRcloneWorker([profile] { deleteRemotesOf(profile); }); })
        .unwrap()
        .then(&controller, [&controller, profile] { return controller.deleteStoredProfile(profile); })
        .unwrap()
        .then(&controller,
            [&controller, profile] {
                // This must be read after deleteStoredProfile(). A list taken earlier would still
                // contain the profile, its own storage id would count as shared, and the folder
                // would stay.
                const QList<StorageProfile> remaining = controller.state().profiles();
                return runOnWorker([profile, remaining] { deleteLocalDatabasesOf(profile, remaining); });
            })
        .unwrap();
}

namespace {

// Runs the removals one after the other; the first failure ends the chain.
QFuture<bool> removeInOrder(QObject *context, QList<std::function<QFuture<bool>()>> steps)
{
    // The end of the recursion; false is the neutral value for the "or" below.
    if (steps.isEmpty())
        return QtFuture::makeReadyFuture(false);
    auto first = steps.takeFirst();
    return first()
        .then(context,
            [context, steps](bool removedCurrent) {
                // The next removal starts only when the previous one has finished, so removals do
                // not overlap in the store or in rclone. Results false, true, false combine to
                // false || (true || (false || false)), which is true.
                return removeInOrder(context, steps).then([removedCurrent](bool later) {
                    return removedCurrent || later;
                });
            })
        .unwrap();
}

} // namespace

QFuture<bool> ConnectionsPageState::deleteAllRowsOfKind(ConnectionRowKind kind)
{
    QList<std::function<QFuture<bool>()>> steps;
    for (const StorageProfile &row : m_rows) {
        if (connectionRowKind(row) != kind)
            continue;
        // Asked before any removal starts, since the reset in removeOne() changes the current
        // profile. The row is copied into the step for a similar reason: m_rows is rebuilt while
        // the steps run.
        const bool current = isCurrent(row);
        steps << [this, row, current] { return removeOne(row, current).then([current] { return current; }); };
    }
    // Carries the answer past the next step, whose own future delivers a count and not this flag.
    auto removedCurrent = std::make_shared<bool>(false);
    return removeInOrder(this, steps)
        .then(this,
            [removedCurrent](bool current) {
                *removedCurrent = current;
                // Runs even when no row matched, as removeInOrder() then gives false at once.
                // After a failed removal it is skipped.
                return deleteManagedRcloneRemotesAsync();
            })
        .unwrap()
        .then(this, [removedCurrent](int) { return *removedCurrent; });
}

QFuture<void> ConnectionsPageState::deleteAllRcloneConnections()
{
    if (m_rows.isEmpty()) {
        m_host.toast(QStringLiteral("No accounts to delete"));
        return QtFuture::makeReadyFuture();
    }
    m_host.overlay(QStringLiteral("Deleting..."));
    const ConnectionScreenHost host = m_host;
    QPointer<ConnectionsPageState> self(this);
    return deleteAllRowsOfKind(ConnectionRowKind::Rclone).then(this, [host, self](QFuture<bool> done) {
        // Comes first so that the overlay goes away on success and on failure alike.
        host.hideOverlay();
        try {
            done.waitForFinished();
        } catch (...) {
            // Profiles removed before the failure stay removed: the list shows what is left.
            host.errorToast(connectionFailureText(std::current_exception()));
            if (self)
                self->reloadConnectionsConfigDump();
            return;
        }
        // The page is opened anew in either case; whether the current profile was among the
        // deleted ones is not looked at here.
        host.go(QStringLiteral("/profiles"));
    });
}

QFuture<void> ConnectionsPageState::deleteAllS3Connections()
{
    if (m_rows.isEmpty()) {
        m_host.toast(QStringLiteral("No accounts to delete"));
        return QtFuture::makeReadyFuture();
    }
    m_host.overlay(QStringLiteral("Deleting..."));
    const ConnectionScreenHost host = m_host;
    QPointer<ConnectionsPageState> self(this);
    return deleteAllRowsOfKind(ConnectionRowKind::S3).then(this, [host, self](QFuture<bool> done) {
        host.hideOverlay();
        // Stays false when the removal fails, so the code then falls through to the reload, which
        // shows the profiles that are left.
        bool removedCurrent = false;
        try {
            removedCurrent = done.result();
        } catch (...) {
            host.errorToast(connectionFailureText(std::current_exception()));
        }
        // Only losing the current profile makes the app navigate. Otherwise the page stays open
        // and its list is refreshed.
        if (removedCurrent)
            host.go(QStringLiteral("/profiles"));
        else if (self)
            self->reloadConnectionsConfigDump();
    });
}

QFuture<void> ConnectionsPageState::removeConnection(const StorageProfile &row)
{
    const bool hosted = connectionRowKind(row) == ConnectionRowKind::Hosted;
    // Decided before the removal, after which the row can no longer be compared with the current
    // profile.
    const bool current = isCurrent(row);
    const ConnectionScreenHost host = m_host;
    if (hosted)
        host.overlay(QStringLiteral("Logging out..."));
    QPointer<ConnectionsPageState> self(this);
    QFuture<void> removed;
    // A host that offers removeHostedProfile takes over the whole removal, and removeOne() is not
    // run for that row.
    if (hosted && host.removeHostedProfile) {
        removed = host.removeHostedProfile(row);
    } else {
        // Signing out comes before the local removal. If it fails, removeOne() is skipped and the
        // profile stays stored.
        QFuture<void> signedOut = hosted && host.logoutFromHostedService ? host.logoutFromHostedService(row)
                                                                         : QtFuture::makeReadyFuture();
        removed = signedOut.then(this, [this, row, current] { return removeOne(row, current); }).unwrap();
    }
    return removed
        .then(this,
            [host, self, current](QFuture<void> done) {
                host.hideOverlay();
                // Rethrows a failure after the overlay is down. The returned future then fails
                // too, and neither the navigation nor the reload happens, so the caller has to
                // handle the error.
                done.waitForFinished();
                if (current) {
                    if (host.popToProfilesRoute)
                        host.popToProfilesRoute();
                    else
                        host.go(QStringLiteral("/profiles"));
                    return QtFuture::makeReadyFuture();
                }
                // The page stays open after another profile was removed, so its rows need a fresh
                // dump. If the page is gone, there is nothing to refresh.
                return self ? self->reloadConnectionsConfigDump() : QtFuture::makeReadyFuture();
            })
        .unwrap();
}

QFuture<void> ConnectionsPageState::setProfileCustomName(
    const StorageProfile &profile, const std::optional<QString> &name)
{
    ProfileController &controller = m_host.controller();
    // Passing none clears the custom name, and the title falls back to the bucket or remote name.
    const StorageProfile renamed = profile.copyWith(ProfileChanges().set(&StorageProfile::profileName, name));
    // The current profile is a separate copy in the controller, so it is updated once the store
    // has accepted the change. If storing fails, the current profile keeps its old name.
    return controller.addProfilesToStore({ renamed }, { .requireStoredList = true })
        .then(&controller, [&controller, renamed] { controller.setCurrentProfileIfSameId(renamed); });
}

QFuture<std::optional<QString>> ConnectionsPageState::renameRcloneRemote(
    const StorageProfile &row, const QString &newName)
{
    const QString oldName = row.rcloneRemoteName.value_or(QString());
    ProfileController &controller = m_host.controller();
    const ConnectionScreenHost host = m_host;
    QPointer<ConnectionsPageState> self(this);
    // The qualifier is required: inside this class the plain name finds the member function, which
    // hides the free one. Whether the row is current is determined now, before the name changes.
    return halvane::renameRcloneRemote(row, newName, isCurrent(row))
        .then(this, [host, self, &controller, oldName, newName](const RcloneRemoteRenameResult &result) {
            if (result.failure) {
                // The failure is both shown and returned, so the caller can tell that the old name
                // still applies.
                host.errorToast(*result.failure);
                return result.failure;
            }
            // The store now holds the renamed profile, selected when the old one was.
            controller.loadStoredProfiles();
            // The cached dump still lists the old name until this has run.
            if (self)
                self->reloadConnectionsConfigDump();
            log().info(
                QStringLiteral("Config profile renamed from ") + oldName + QStringLiteral(" to ") + newName);
            host.warningToast(renameNotice(), 12000, QStringLiteral("Sync"),
                [host] { host.push(QStringLiteral("/sync")); });
            // Spelled out so that both returns of the lambda have the same type; a bare nullopt
            // would not compile here.
            return std::optional<QString>();
        });
}

QFuture<QString> ConnectionsPageState::rcloneIniForRemote(const StorageProfile &row)
{
    const QString name = row.rcloneRemoteName.value_or(QString());
    return runInRcloneWorker([name] {
        // rclone returns only the remote's parameters, so they are wrapped under the remote's name
        // to look like a full configuration with one section. Errors are not caught and reach the
        // caller through the future.
        const QJsonObject parameters = rcloneConfigGet(getRcloneBridge(), name).reply;
        return QString::fromUtf8(rcloneConfigToIni(QJsonObject { { name, parameters } }));
    });
}

} // namespace halvane
