/*
 * Renames a remote in two places that have to agree: the section header in rclone's configuration
 * file and the remote name in the stored profiles. renameRcloneRemote does both on a worker
 * thread, the file first; if the store then fails, undoFileRename runs the file step again with
 * the names swapped. The file step edits one header line of the text and lets replaceFile put the
 * result in place, encrypted again if it was encrypted before. Failures are carried as text to
 * show, and an empty optional means success.
 */
#include "rclone/remotes/remote_rename.h"

#include "rclone/daemon/rclone_config_encryption.h"

#include "core/logging/logger.h"
#include "profiles/profile_error.h"
#include "profiles/profile_store.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/remotes/managed_remote_names.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

const QString kEditFailed = QStringLiteral("Failed to edit Rclone name. ");

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The index of the line that is exactly the header "[name]" (blanks around it allowed).
qsizetype findHeaderLine(const QStringList &lines, const QString &name)
{
    // Comparing the whole trimmed line keeps "key = [name]" from matching. Trimming also drops the
    // CR that splitting at LF leaves behind. Case matters.
    const QString header = u'[' + name + u']';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == header)
            return i;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped, and an
    // interrupted call is repeated. A result of zero counts as failure, which keeps the loop from
    // spinning without progress.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Writes the text beside the file and renames it over the file. The daemon reloads its
// configuration when the file's time or size changed; a rename to a name of the same length
// within the file system's time granularity would change neither, so the time is moved on.
std::optional<QString> replaceFile(const QString &path, const QByteArray &bytes, const struct stat &before)
{
    const QByteArray native = QFile::encodeName(path);
    // Kept in the same directory because rename() can't move a file across file systems.
    const QByteArray temporary = native + ".renaming";
    ::unlink(temporary.constData());
    // With the unlink above, O_EXCL ensures that the file is created by this call and nothing
    // existing is written into. The mode keeps other users from reading the credentials in it.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError(errno);
    bool written = writeAll(fd, bytes);
    struct stat after
    {
    };
    if (written && ::fstat(fd, &after) == 0 && after.st_mtim.tv_sec == before.st_mtim.tv_sec
        && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec) {
        // Adds one millisecond to the old modification time and leaves the access time alone
        // through UTIME_OMIT. The nanoseconds must stay below 1000000000: 999500000 plus 1000000
        // is 1000500000, which becomes 500000 with one second carried.
        struct timespec times[2] = { { 0, UTIME_OMIT }, before.st_mtim };
        times[1].tv_nsec += 1000000;
        if (times[1].tv_nsec >= 1000000000) {
            times[1].tv_nsec -= 1000000000;
            ++times[1].tv_sec;
        }
        written = ::futimens(fd, times) == 0;
    }
    // The contents must be on disk before the rename, or a crash could leave the configuration's
    // name on an incomplete file.
    written = written && ::fsync(fd) == 0;
    // close() may change errno, so the error of the steps above is saved first. It is used when
    // one of them failed.
    const int writeError = errno;
    // close() stands first in the condition so that the descriptor is released after a failed
    // write too.
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.constData());
        return systemError(written ? errno : writeError);
    }
    if (::rename(temporary.constData(), native.constData()) != 0) {
        // Saved because unlink() may change errno.
        const int renameError = errno;
        ::unlink(temporary.constData());
        return systemError(renameError);
    }
    return std::nullopt;
}

} // namespace

QString rcloneConfigFilePath()
{
    return RcloneDaemon::instance().settings().configPath;
}

std::optional<QString> rcloneRemoteNameProblem(const QString &name)
{
    if (isValidRcloneRemoteName(name))
        return std::nullopt;
    return QStringLiteral("A remote name may hold only letters A-Z and a-z, digits, \"_\", \"-\", \".\" and "
                          "spaces, and may not start with \"-\" or a space or end with a space");
}

std::optional<QString> renameRemoteInConfigFile(
    const QString &path, const QString &oldName, const QString &newName)
{
    if (const auto problem = rcloneRemoteNameProblem(newName))
        return kEditFailed + *problem;

    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("Failed to open Rclone config file: ") + path;

    std::optional<QString> outcome;
    // LOCK_NB makes this fail at once while the lock is held elsewhere, instead of blocking the
    // worker.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        outcome = kEditFailed + systemError(errno);
    } else {
        QByteArray bytes;
        char buffer[8192];
        ssize_t got = 0;
        // Reading at the offset of the bytes collected so far lets an interrupted call simply be
        // repeated. A 10000-byte file typically arrives as 8192 and 1808 bytes, and the zero after
        // that ends the loop. After a real error got stays negative, which is tested below.
        while ((got = ::pread(fd, buffer, sizeof buffer, bytes.size())) != 0) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            bytes.append(buffer, got);
        }
        // The app keeps its file in rclone's encrypted form while the secure store works.
        std::optional<QString> password;
        bool unreadable = false;
        // password stays unset for a plain file; further down it decides whether the edited text
        // is encrypted before it is written.
        if (got >= 0 && isEncryptedRcloneConfig(bytes)) {
            password = rcloneConfigPasswordFromSecureStore();
            const auto plain = password ? decryptRcloneConfig(bytes, *password) : std::nullopt;
            unreadable = !plain;
            bytes = plain.value_or(QByteArray());
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        // Tested first because bytes was emptied in this case: it would decode as an empty text
        // and be reported as a missing section.
        if (unreadable) {
            outcome = kEditFailed
                + QStringLiteral("The configuration file is encrypted and its password is not at hand");
        } else if (got < 0) {
            outcome = kEditFailed + systemError(errno);
        } else if (decoder.hasError()) {
            // Going on would write replacement characters where the undecodable bytes were.
            outcome = kEditFailed + QStringLiteral("The configuration file is not valid UTF-8");
        } else {
            // If both names are equal and the section exists, no branch below writes anything and
            // the outcome stays empty, which counts as success.
            QStringList lines = text.split(u'\n');
            const qsizetype at = findHeaderLine(lines, oldName);
            if (at < 0) {
                outcome = QStringLiteral("Couldn't find section: [") + oldName
                    + QStringLiteral("] in the config file.");
            } else if (newName != oldName && findHeaderLine(lines, newName) >= 0) {
                outcome = kEditFailed + QStringLiteral("A remote named \"%1\" exists already").arg(newName);
            } else if (newName != oldName) {
                // The new header keeps the line's CR, so a CR LF file doesn't end up with a single
                // LF line.
                const bool carriageReturn = lines[at].endsWith(u'\r');
                lines[at] = u'[' + newName + u']' + (carriageReturn ? QStringLiteral("\r") : QString());
                // Taken from the descriptor that was read, as the reference time that replaceFile
                // compares the new file with.
                struct stat before
                {
                };
                ::fstat(fd, &before);
                const QByteArray edited = lines.join(u'\n').toUtf8();
                if (const auto failure
                    = replaceFile(path, password ? encryptRcloneConfig(edited, *password) : edited, before))
                    outcome = kEditFailed + *failure;
            }
        }
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return outcome;
}

StorageProfile renameStoredRcloneProfile(const ProfileStore &store, const StorageProfile &profile,
    const QString &oldName, const QString &newName, bool isCurrent)
{
    StorageProfile renamed = profile;
    renamed.rcloneRemoteName = newName;
    MergeOptions options;
    options.requireStoredList = true;
    // Added before the old entry is deleted, so if this throws, the deletion has not happened.
    store.addProfilesToStore({ renamed }, options);
    StorageProfile old = profile;
    // Set explicitly, so that the entry to delete doesn't depend on the name the passed profile
    // carries.
    old.rcloneRemoteName = oldName;
    store.deleteStoredProfile(old, false);
    if (isCurrent)
        store.saveAndSelectProfile(renamed, options);
    return renamed;
}

namespace {

// The stored profiles could not follow the renamed file: the section gets its old name back, so
// that file and list still agree, and the failure is what the dialog shows.
RcloneRemoteRenameResult undoFileRename(
    const QString &path, const QString &oldName, const QString &newName, const QString &error)
{
    RcloneRemoteRenameResult result;
    result.failure = kEditFailed + error;
    // A value here means that the undo failed as well: the file still has the new name, and the
    // message says so.
    if (const auto undone = renameRemoteInConfigFile(path, newName, oldName))
        *result.failure += QStringLiteral(" The remote is now named \"%1\".").arg(newName);
    return result;
}

} // namespace

QFuture<RcloneRemoteRenameResult> renameRcloneRemote(
    const StorageProfile &profile, const QString &newName, bool isCurrent)
{
    return QtConcurrent::run([profile, newName, isCurrent] {
        RcloneRemoteRenameResult result;
        // An unset remote name is treated as empty, so the header searched for is then "[]".
        const QString oldName = profile.rcloneRemoteName.value_or(QString());
        const QString path = rcloneConfigFilePath();
        if (path.isEmpty()) {
            result.failure = QStringLiteral("Failed to obtain Rclone location. Contact support");
            return result;
        }
        result.failure = renameRemoteInConfigFile(path, oldName, newName);
        if (result.failure)
            return result;
        try {
            result.renamed = renameStoredRcloneProfile(ProfileStore(), profile, oldName, newName, isCurrent);
        } catch (const ProfileError &error) {
            // The missing list is recognised by its message text, so the constant must stay equal
            // to what the store throws. Other store errors undo the file change.
            if (error.message() != ProfileStore::missingListMessage)
                return undoFileRename(path, oldName, newName, error.message());
            // No list is stored, so no stored profile names the old remote: the file was all.
            StorageProfile renamed = profile;
            renamed.rcloneRemoteName = newName;
            result.renamed = renamed;
        } catch (const std::exception &error) {
            return undoFileRename(path, oldName, newName, QString::fromUtf8(error.what()));
        }
        Logger::get(QLatin1String(kInstanceLoggerName))
            .info(
                QStringLiteral("Config profile renamed from ") + oldName + QStringLiteral(" to ") + newName);
        return result;
    });
}

QString renameNotice()
{
    return QStringLiteral("Config renamed.\nNOTE: If you have any sync or crypt config referencing the old "
                          "name, you'll need to adjust it manually.");
}

} // namespace halvane
