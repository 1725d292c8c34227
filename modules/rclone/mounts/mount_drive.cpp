/*
 * Mounts a storage profile as a folder through the rclone daemon and takes it down again. Names
 * and FUSE support are checked on the calling thread, the blocking daemon calls run on an rclone
 * worker, and the outcome of a mount is reported back on the application's thread. Unmounting
 * works out the folder and rclone root again from the profile, so both must come out as they did
 * for the mount. A count of this run's mounts tells whether there is something to stop at quit,
 * where stopDriveMount limits the wait.
 */
#include "rclone/mounts/mount_drive.h"

#include "core/settings/app_settings.h"
#include "core/logging/logger.h"
#include "core/network/redaction.h"
#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"
#include "rclone/remotes/managed_remote_names.h"
#include "rclone/remotes/managed_remotes.h"
#include "rclone/mounts/mount_operations.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QPromise>
#include <QStandardPaths>

#include <memory>

#include <atomic>

namespace halvane {

namespace {

// Mounts made by this run and not unmounted yet.
std::atomic<int> &mountsOfThisRun()
{
    // Atomic because mounts are counted on the application's thread and unmounts on a worker.
    static std::atomic<int> count { 0 };
    return count;
}

const QString kGuide = QStringLiteral("https://halvane.app/docs/mount");

// Guards configuredBaseFolder, which workers read through mountFolderForProfile while another
// thread may set it.
QMutex baseFolderMutex;
QString configuredBaseFolder;

Logger &instanceLog()
{
    return Logger::get(QLatin1String(kInstanceLoggerName));
}

QString withoutExceptionPrefix(const QString &text)
{
    static const QString prefix = QStringLiteral("Exception: ");
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

} // namespace

QString mountBaseFolder()
{
    QMutexLocker lock(&baseFolderMutex);
    return configuredBaseFolder.isEmpty() ? QDir::homePath() + QStringLiteral("/Halvane")
                                          : configuredBaseFolder;
}

// An empty folder brings back the default. Drives already mounted do not move, and
// unmountProfileDrive asks for the folder below the base set at that time, so change it only while
// nothing is mounted.
void setMountBaseFolder(const QString &folder)
{
    QMutexLocker lock(&baseFolderMutex);
    configuredBaseFolder = folder;
}

QString mountFolderForProfile(const StorageProfile &profile)
{
    return QDir(mountBaseFolder()).filePath(profileMountFolderName(profile));
}

// A remote called "work" gives "work:". unmountProfileDrive watches uploads under this name, and a
// name the daemon does not know counts as drained, so it must be the root the mount was made of.
// With an encryption key that is the encrypted view.
QString rcloneRootForProfileMount(const StorageProfile &profile)
{
    if (isRcloneProfile(profile))
        return *profile.rcloneRemoteName + u':';
    const ManagedRemoteNames names = managedRemoteNames(profile);
    return (profile.encryptionKey ? names.encryptedView : names.plainView) + u':';
}

std::optional<QString> fuseUnavailableReason()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        instanceLog().warning(QStringLiteral("No FUSE device at: /dev/fuse"));
        return QStringLiteral(
                   "FUSE needs to be installed (the fuse3 package). Please refer to documentation: ")
            + kGuide;
    }
    // The device alone is not enough, since this helper program does the mounting for users
    // without root rights.
    if (QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty()) {
        instanceLog().warning(QStringLiteral("No fusermount3 on the PATH"));
        return QStringLiteral("Install fuse3 (with fusermount3) and restart the app. Please refer to "
                              "documentation: ")
            + kGuide;
    }
    return std::nullopt;
}

QFuture<bool> mountProfileDrive(const StorageProfile &profile, VFSCacheMode cacheMode, bool networkMode,
    const std::optional<MountNotices> &notices)
{
    // The toast gets the text without its "Exception: " prefix, while the log keeps it whole. The
    // notices are copied in because the failure may arrive after this function has returned.
    const auto report = [notices](const QString &failure) {
        if (notices && notices->showErrorToast)
            notices->showErrorToast(QStringLiteral("Mount failed: ") + withoutExceptionPrefix(failure));
        instanceLog().warning(QStringLiteral("Mount failed: ") + failure);
    };

    // Checked before any remote is created, and shown as a warning with advice rather than as
    // "Mount failed".
    if (const auto reason = fuseUnavailableReason()) {
        if (notices && notices->showWarningToast)
            notices->showWarningToast(*reason);
        return QtFuture::makeReadyFuture(false);
    }

    MountRequest request;
    // The folder name can be refused with ProfileError. It is caught here because callers are
    // promised a future that gives false, not an exception.
    try {
        request.volumeName = profileMountFolderName(profile);
        request.mountPoint = mountFolderForProfile(profile);
    } catch (const ProfileError &error) {
        report(error.message());
        return QtFuture::makeReadyFuture(false);
    }
    request.vfsCacheMode = cacheMode;
    request.networkMode = networkMode;
    request.useServerTime = mountUseServerTimeOrDefault(profile);

    // Captured by value, since the worker runs on after this function returns; mutable because the
    // mount subject is filled in only there.
    return runInRcloneWorker([profile, request]() mutable {
        RcloneBridge &bridge = getRcloneBridge();
        // Must come before the mount call, which needs the remote's name as its subject.
        request.mountSubject = ensureRcloneRemoteForProfile(bridge, profile);
        if (!QDir().mkpath(request.mountPoint))
            throw RcloneError(QStringLiteral("Cannot create the mount folder ") + request.mountPoint);
        const RcloneRpcResult result = rcloneMount(bridge, MountRequest::fromJson(request.toJson()));
        return result;
    })
        .then(QCoreApplication::instance(),
            [notices](const RcloneRpcResult &result) {
                instanceLog().info(QStringLiteral("Mount result: ")
                    + QString::fromUtf8(QJsonDocument(result.reply).toJson(QJsonDocument::Compact)));
                // Reached only when the mount call did not throw, so failed mounts are not
                // counted.
                ++mountsOfThisRun();
                if (notices && notices->showToast)
                    notices->showToast(QStringLiteral("Drive mounted"));
                return true;
            })
        .onFailed(QCoreApplication::instance(), [report](const std::exception &error) {
            // Redacted before report, which passes the text to both the toast and the log.
            report(redactSecrets(QString::fromUtf8(error.what())));
            return false;
        });
}

bool driveMountedByThisRun()
{
    return mountsOfThisRun().load() > 0;
}

QFuture<bool> startDriveMount(const AppSettings &settings, const std::optional<MountNotices> &notices)
{
    if (notices && notices->showToast)
        notices->showToast(QStringLiteral("Mounting..."));
    std::optional<StorageProfile> profile = ProfileState::instance().current();
    if (!profile) {
        if (notices && notices->showErrorToast)
            notices->showErrorToast(QStringLiteral("Mount failed: No profile is selected"));
        instanceLog().warning(QStringLiteral("Mount failed: No profile is selected"));
        return QtFuture::makeReadyFuture(false);
    }
    return mountProfileDrive(*profile, settings.vfsCacheMode(), settings.useNetworkMount(), notices);
}

QFuture<void> unmountProfileDrive(const StorageProfile &profile)
{
    return runInRcloneWorker([profile] {
        const QString mountPoint = mountFolderForProfile(profile);
        RcloneBridge &bridge = getRcloneBridge();
        // Without a limit this returns only once the uploads count as drained, so its result needs
        // no check. It holds the worker for all that time.
        waitForVfsUploads(bridge, rcloneRootForProfileMount(profile));
        // If this throws, the count and the folder stay as they are, because the drive may still
        // be mounted.
        rcloneUnmount(bridge, mountPoint);
        // Unmounting a drive that an earlier run left behind finds the count at 0 and leaves it
        // there.
        if (mountsOfThisRun().load() > 0)
            --mountsOfThisRun();
        // The empty folder the drive was shown in goes with it.
        QDir().rmdir(mountPoint);
    });
}

QFuture<void> unmountCurrentDrive()
{
    try {
        return unmountProfileDrive(currentProfile());
    } catch (...) {
        // A failure to get the current profile becomes a failed future, so callers handle errors
        // in one place only.
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

// Names no "fs" in the call, and blocks until the daemon has replied.
void forgetMountDirectoryCache()
{
    rcloneVfsForget(getRcloneBridge());
}

QFuture<void> stopDriveMount(std::function<QFuture<void>()> unmount, Clock &clock, QObject *context)
{
    // Shared by the timer and the unmount's continuations, and kept alive by whichever of them
    // still holds it. The settled flag has no lock, so both must run on the same thread.
    struct Race
    {
        QPromise<void> promise;
        bool settled = false;
        std::unique_ptr<ClockTimer> timer;
    };
    auto race = std::make_shared<Race>();
    race->promise.start();
    QFuture<void> result = race->promise.future();
    // Called by the timer and by the end of the unmount: the first call completes the future,
    // later ones do nothing. It completes normally even when the unmount failed.
    const auto settle = [race] {
        if (race->settled)
            return;
        race->settled = true;
        race->timer.reset();
        race->promise.finish();
    };
    // Started before unmount is called, so the limit also counts the time that call takes.
    // Reaching it ends only the wait; the unmount itself is not cancelled.
    race->timer = clock.startTimer(kStopMountLimit, settle);

    QFuture<void> running;
    try {
        running = unmount();
    } catch (...) {
        // An exception thrown by the call itself takes the same path as a failed future, and is
        // logged and settled below.
        running = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    QObject *receiver = context ? context : QCoreApplication::instance();
    // Neither handler runs if the future is cancelled or the receiver is destroyed first; the
    // timer then completes the result.
    running.then(receiver, [settle] { settle(); })
        .onFailed(receiver, [race, settle](const std::exception &error) {
            // After the limit quitting has gone on; a late failure is no longer news.
            if (!race->settled)
                instanceLog().warning(QStringLiteral("Failed to stop mount: ")
                    + redactSecrets(QString::fromUtf8(error.what())));
            settle();
        });
    return result;
}

} // namespace halvane
