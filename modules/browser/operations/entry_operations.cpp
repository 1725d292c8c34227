// The entry operations of BrowserController: name dialog submit, copy, move, rename, delete,
// restore and versions.
#include "browser/browser_controller.h"

#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_name_rules.h"
#include "browser/entries/entry_names.h"
#include "browser/entries/entry_paths.h"
#include "browser/entry_clipboard.h"
#include "browser/operations/storage_operations.h"
#include "browser/worker_failure.h"
#include "core/logging/logger.h"
#include "profiles/profile_identity.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_operations.h"
#include "rclone/operations/rclone_transfer_job.h"
#include "s3/replies/storage_operation_error.h"

#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

// Toast times in milliseconds: the longer one is for failures of the name dialog, file creation,
// copy, move and rename.
constexpr int kLongToastMs = 8000;
constexpr int kToastMs = 4000;

// A remote name is what makes a profile an rclone one, so code behind this check may dereference
// rcloneRemoteName.
bool isRclone(const StorageProfile &profile)
{
    return profile.rcloneRemoteName.has_value();
}

// The work on its worker (rclone's pool for rclone profiles), then on the controller's thread:
// success handling or the failure's toast; the overlay hidden and listeners told in every case.
template <typename Work>
QFuture<bool> runOperation(BrowserController *controller, const StorageProfile &profile, const QString &overlay,
    Work work, std::function<void()> onSuccess, std::function<ToastKind(std::exception_ptr)> failureKind = {})
{
    // Emitted before the work starts, so the overlay is up before the continuation can hide it.
    Q_EMIT controller->overlayShown(overlay);
    QFuture<void> running = isRclone(profile) ? runInRcloneWorker(std::move(work)) : QtConcurrent::run(std::move(work));
    // Taking the QFuture instead of a plain result makes this continuation run after a failure
    // too. The controller as context puts it on the controller's thread and cancels it when the
    // controller is destroyed first.
    return running.then(controller, [controller, onSuccess, failureKind](QFuture<void> done) {
        bool ok = true;
        try {
            // The work has finished by now, so this does not block; it rethrows an exception the
            // worker stored. onSuccess sits in the same try, so a throw from it also ends in a
            // toast and false.
            done.waitForFinished();
            if (onSuccess)
                onSuccess();
        } catch (...) {
            ok = false;
            const std::exception_ptr failure = std::current_exception();
            const ToastKind kind = failureKind ? failureKind(failure) : ToastKind::plain;
            Q_EMIT controller->toastRequested(failureText(failure), kind, kToastMs);
        }
        Q_EMIT controller->overlayHidden();
        Q_EMIT controller->changed();
        return ok;
    });
}

// What a listing shows for a new key: name, parent, decrypted path and type from the key.
void completeNewEntry(FileEntry &entry, const EntryNameDecoder &names)
{
    // Name and parent the entry came with are dropped first, so that they are not there when
    // completion works from the new key.
    entry.name.reset();
    entry.parent_id.reset();
    completeEntryFromKey(entry, &names);
}

} // namespace

// Common path of the delete, restore and version operations. Without a profile it returns a
// finished false after the toast, and neither overlay nor changed signal is emitted. Otherwise
// work runs on a worker thread and must not touch the controller directly, while onSuccess and
// failureKind run on the controller's thread.
QFuture<bool> BrowserController::runProfileOperation(ToastKind noProfileKind, const QString &overlay,
    std::function<void(const StorageProfile &, StorageOperations &)> work, std::function<void()> onSuccess,
    std::function<ToastKind(std::exception_ptr)> failureKind)
{
    const std::optional<StorageProfile> current = profileOrToast(noProfileKind);
    if (!current)
        return QtFuture::makeReadyFuture(false);
    StorageOperations *operations = m_services.storageOperations;
    // The worker gets its own copy of the profile, so switching profiles meanwhile does not
    // redirect a running operation. The operations object is held by plain pointer and has to
    // outlive the work.
    return runOperation(
        this, *current, overlay, [work, profile = *current, operations] { work(profile, *operations); },
        std::move(onSuccess), std::move(failureKind));
}

// Gives back a callable instead of acting at once, since the entries may leave the listing only
// after the storage work has succeeded. It holds a copy of the list, so the caller's may change in
// the meantime.
std::function<void()> BrowserController::takeOutOfListing(const FileEntryList &entries)
{
    return [this, entries] {
        removeEntriesFromListing(entries);
        clearSelection();
    };
}

// Turns a throw from profile() into a toast and an empty result, so callers have just one case to
// check before they start.
std::optional<StorageProfile> BrowserController::profileOrToast(ToastKind kind)
{
    try {
        return profile();
    } catch (...) {
        Q_EMIT toastRequested(failureText(std::current_exception()), kind, kToastMs);
        return std::nullopt;
    }
}

QString rcloneJobGroup()
{
    // 52 letters and 10 digits make 62 characters, so twelve draws give about 3.2e21 possible
    // names and two jobs practically never share a group.
    static const QString alphabet = QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890");
    QString group;
    for (int i = 0; i < 12; ++i)
        group.append(alphabet.at(QRandomGenerator::global()->bounded(alphabet.size())));
    return group;
}

// The text grows with the profile. Where hard delete is not offered, the question stands alone; a
// managed user is told that the object will be versioned; other profiles get the same as a
// condition. With several set, "object" becomes "objects" and "it" becomes "them".
QString deleteConfirmMessage(const StorageProfile &profile, bool several)
{
    const QString s = several ? QStringLiteral("s") : QString();
    QString message = QStringLiteral("Are you sure you want to delete selected object") + s + QLatin1Char('?');
    if (!offersHardDelete(profile))
        return message;
    if (profile.managedUserId)
        message += QStringLiteral("\n\nYour object") + s
            + QStringLiteral(" will be versioned.\nUse hard delete if you would like to remove ")
            + (several ? QStringLiteral("them") : QStringLiteral("it")) + QStringLiteral(" completely.");
    else
        message += QStringLiteral("\nIf your bucket have versioning enabled, your object") + s
            + QStringLiteral(" will be versioned.");
    message += QStringLiteral("\n\nNote: Hard delete removes object's latest version only.\nPrevious versions (if "
                              "exist) will remain untouched.");
    return message;
}

bool offersHardDelete(const StorageProfile &profile)
{
    if (isRclone(profile))
        return false;
    // An unset supportVersioning counts as yes. So a profile without managedUserId is refused only
    // when the flag is explicitly false, and one with managedUserId is accepted whatever the flag
    // says.
    return profile.managedUserId.has_value() || profile.supportVersioning.value_or(true);
}

void BrowserController::insertEntryIntoListing(const FileEntryPtr &entry)
{
    const QString folderKey = entryParentKey(*entry);
    // Only folders the cache already holds take the entry. The loop below has the same condition,
    // so pages of an uncached folder are left as they are.
    if (m_folderCache.containsFolder(folderKey))
        m_folderCache.add(entry);
    // Every open page of that folder, not only the one in front (a page below shows it on return).
    for (const ListingContext &page : openListings())
        if (page->isFolderLike() && !page->isOffline() && page->folderKey() == folderKey
            && m_folderCache.containsFolder(folderKey))
            cacheEntryInFolder(*page);
    markListingChanged();
}

void BrowserController::removeEntriesFromListing(
    const FileEntryList &entries, const ListingRemovalOptions &options)
{
    // The qualified name is needed: inside this member the plain name would find the member itself
    // and not the free function, which handles the active listing and the options.
    halvane::removeEntriesFromListing(*this, m_activeListing, entries, options);
    // Every other open page of those folders too, covered ones included.
    QSet<QString> keys;
    // Matching goes by id and not by pointer, because another page may hold a different object for
    // the same key.
    for (const FileEntryPtr &entry : entries)
        keys.insert(entry->id);
    for (const ListingContext &page : openListings()) {
        if (page != m_activeListing)
            page->visibleEntries.removeIf(
                [&keys](const std::shared_ptr<FileEntry> &entry) { return keys.contains(entry->id); });
    }
    markListingChanged();
}

// Serves two dialogs: without an entry it creates a folder under parentKey, with one it renames
// that entry. The future yields the new entry, or null on failure once the user has been told, so
// callers need no handler for failed storage work. The overlay goes up first, and each way out has
// to hide it again.
QFuture<FileEntryPtr> BrowserController::submitNameDialog(
    const StorageProfile &profile, const FileEntryPtr &entry, const QString &parentKey, const QString &typedName)
{
    Q_EMIT overlayShown(QStringLiteral("Please wait..."));
    const auto fail = [this](const QString &message) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(QStringLiteral("Operation failed: ") + message);
        Q_EMIT toastRequested(message, ToastKind::error, kLongToastMs);
        Q_EMIT overlayHidden();
        return QtFuture::makeReadyFuture(FileEntryPtr());
    };
    QString name;
    try {
        name = checkNewEntryName(typedName);
        // The comparison uses the checked name, not the raw typed text. An entry whose name is
        // unset never counts as equal.
        if (entry && entry->name == name)
            throw StorageOperationError(QStringLiteral("New name must be different"));
    } catch (const StorageOperationError &e) {
        return fail(e.message());
    }

    if (!entry) {
        StorageOperations *operations = m_services.storageOperations;
        auto create = [operations, profile, parentKey, name]() -> FileEntryPtr {
            if (!isRclone(profile))
                return operations->createFolderObject(profile, parentKey, name);
            // The rclone path carries no leading slash: "docs" and "new" give "docs/new", while in
            // the root the key is just "new".
            const QString key = parentKey.isEmpty() ? name : parentKey + QLatin1Char('/') + name;
            rcloneMkdir(getRcloneBridge(), *profile.rcloneRemoteName + QLatin1Char(':'), key);
            return newFileEntry(key, key, true);
        };
        QFuture<FileEntryPtr> created = isRclone(profile) ? runInRcloneWorker(create) : QtConcurrent::run(create);
        return created.then(this, [this, profile](QFuture<FileEntryPtr> done) {
            FileEntryPtr folder;
            try {
                folder = done.result();
            } catch (...) {
                const QString message = failureText(std::current_exception());
                Logger::get(QString::fromLatin1(kInstanceLoggerName))
                    .warning(QStringLiteral("Operation failed: ") + message);
                Q_EMIT toastRequested(message, ToastKind::error, kLongToastMs);
            }
            if (folder) {
                // The user may have switched profiles while the folder was being made. It is then
                // still returned, but not put into the other profile's listing; a profile that
                // cannot be read counts as switched.
                const bool current = [&] {
                    try {
                        return profileId(this->profile()) == profileId(profile);
                    } catch (...) {
                        return false;
                    }
                }();
                if (current) {
                    insertEntryIntoListing(folder);
                    Q_EMIT entryAdded(folder);
                }
                Q_EMIT changed();
            }
            Q_EMIT overlayHidden();
            return folder;
        });
    }

    // Rename: the new key keeps the folder part of the old one, the name encrypted as the profile does.
    const QString dir = posixDirname(entry->id);
    // The new key and path are built on a worker, from copies of the profile and name; the entry
    // itself is shared and only read.
    return QtConcurrent::run([profile, entry, name, dir] {
        const EntryNameDecoder names(profile);
        const QString encrypted = names.encrypt(name);
        auto target = makeFileEntry();
        // A "." from posixDirname means the key has no folder part. "a/b/old.txt" becomes "a/b/"
        // plus the encrypted name, whereas "old.txt" becomes the encrypted name alone, without
        // "./" in front.
        target->id = dir == QLatin1String(".") ? encrypted : dir + QLatin1Char('/') + encrypted;
        target->name = name;
        target->type = entry->type;
        // Decrypting the finished key gives the readable path of the whole entry, parent folders
        // included.
        target->filePath = names.decrypt(target->id);
        return target;
    })
        .then(this,
            [this, entry](QFuture<FileEntryPtr> done) {
                FileEntryPtr target;
                try {
                    target = done.result();
                } catch (...) {
                    const QString message = failureText(std::current_exception());
                    Q_EMIT toastRequested(message, ToastKind::error, kLongToastMs);
                    Q_EMIT overlayHidden();
                    // Both ways out must return a future of the same type. The unwrap at the end
                    // flattens the nested future, so the caller waits for the rename itself and
                    // not just for the key being built.
                    return QtFuture::makeReadyFuture(FileEntryPtr());
                }
                // This overlay ends before the rename starts, because copyMoveRenameEntries shows
                // and hides one of its own.
                Q_EMIT overlayHidden();
                // A failed rename gives no entry: the dialog stays open with the error shown.
                return copyMoveRenameEntries(EntryOperationKind::rename, { entry }, target)
                    .then([target](bool ok) { return ok ? target : FileEntryPtr(); });
            })
        .unwrap();
}

QFuture<FileEntryPtr> BrowserController::createEmptyFile(const QString &typedName, const FileEntryPtr &folder)
{
    // Reports only and leaves the overlay alone: the checks below fail before it is shown, and the
    // continuation hides it itself.
    const auto fail = [this](const QString &message) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Operation failed: ") + message);
        Q_EMIT toastRequested(message, ToastKind::error, kLongToastMs);
    };
    QString name;
    try {
        name = checkNewEntryName(typedName);
        if (!m_emptyFileCreator)
            throw StorageOperationError(QStringLiteral("Files cannot be created here"));
    } catch (const StorageOperationError &e) {
        fail(e.message());
        return QtFuture::makeReadyFuture(FileEntryPtr());
    }
    Q_EMIT overlayShown(QStringLiteral("Please wait..."));
    QFuture<FileEntryPtr> created;
    // The creator may throw at once or hand back a failed future. Turning the throw into an
    // exceptional future leaves one place to report both, and the overlay is hidden either way.
    try {
        created = m_emptyFileCreator(name, folder);
    } catch (...) {
        created = QtFuture::makeExceptionalFuture<FileEntryPtr>(std::current_exception());
    }
    return created.then(this, [this, fail](QFuture<FileEntryPtr> done) {
        FileEntryPtr file;
        try {
            file = done.result();
        } catch (...) {
            fail(failureText(std::current_exception()));
        }
        // A creator may also finish without a file and without an error; the listing then stays
        // unchanged and the caller gets null.
        if (file)
            insertEntryIntoListing(file);
        Q_EMIT overlayHidden();
        Q_EMIT changed();
        return file;
    });
}

// For copy and move, target is the destination folder, and null stands for the root. For rename it
// must be set and holds the complete new key, name and path; the listing then swaps only the first
// entry. The storage work runs on a worker, and what it creates travels to the listing through
// publish.
QFuture<bool> BrowserController::copyMoveRenameEntries(
    EntryOperationKind kind, const FileEntryList &entries, const FileEntryPtr &target)
{
    const QString word = kind == EntryOperationKind::move ? QStringLiteral("Moving")
        : kind == EntryOperationKind::copy                ? QStringLiteral("Copying")
                                                          : QStringLiteral("Renaming");
    const std::optional<StorageProfile> profiled = profileOrToast(ToastKind::plain);
    if (!profiled)
        return QtFuture::makeReadyFuture(false);
    const StorageProfile current = *profiled;
    Q_EMIT overlayShown(word + QStringLiteral("..."));
    const QString targetKey = target ? target->id : QString();
    StorageOperations *operations = m_services.storageOperations;
    QPointer<BrowserController> self(this);
    // New entries reach the listing one by one, in the order of copying.
    auto publish = [self, kind](FileEntryPtr entry) {
        // A rename is left out here because the success handler below replaces the old entry with
        // the new one in a single step.
        if (kind == EntryOperationKind::rename)
            return;
        // The sink calls this from the worker, while the listing belongs to the controller's
        // thread. Queuing moves the insertion there without making the transfer wait.
        QMetaObject::invokeMethod(
            self.data(),
            [self, entry] {
                if (!self)
                    return;
                self->insertEntryIntoListing(entry);
                Q_EMIT self->entryAdded(entry);
            },
            Qt::QueuedConnection);
    };
    auto work = [operations, current, entries, targetKey, kind, publish] {
        const EntryNameDecoder names(current);
        // The entry is completed before it is published, so the worker no longer changes it once
        // the other thread can see it. The sink refers to locals of this lambda and must not be
        // kept beyond the call.
        const auto sink = [&](const FileEntryPtr &entry) {
            completeNewEntry(*entry, names);
            publish(entry);
        };
        if (!isRclone(current)) {
            // S3 takes the whole list in one call and reports each new entry through the sink;
            // rclone below runs one job per entry.
            operations->copyMoveS3Entries(
                current, entries, targetKey, kind, StorageOperations::versionedHandling(current), sink);
            return;
        }
        const QString remote = *current.rcloneRemoteName;
        for (const FileEntryPtr &entry : entries) {
            QString destination = targetKey;
            // A rename already has the full destination in targetKey; copy and move add the
            // entry's base name to the folder. "docs" and "a/x.txt" give "docs/x.txt". For the
            // root the join gives "/x.txt", and the leading slash is then removed.
            if (kind != EntryOperationKind::rename) {
                destination = targetKey + QLatin1Char('/') + posixBasename(entry->id);
                if (destination.startsWith(QLatin1Char('/')))
                    destination.remove(0, 1);
            }
            // Source and destination are on the same remote, and each job gets a fresh group name.
            const RcloneRpcResult result = rcloneTransferJob(getRcloneBridge(), remote, entry->id, remote, destination,
                enumToName(kind), entry->isFolder(), rcloneJobGroup(), std::nullopt);
            // An error ends the loop by throwing: later entries are not started, and those already
            // transferred stay where they are.
            raiseRcloneRpcError(result.error);
            // The new entry is put together from the destination key, with size and type taken
            // over from the source; sink fills in the name and parent.
            auto created = makeFileEntry();
            created->id = destination;
            created->filePath = destination;
            created->file_size = entry->file_size;
            created->type = entry->type;
            sink(created);
        }
    };
    QFuture<void> running = isRclone(current) ? runInRcloneWorker(work) : QtConcurrent::run(work);
    return running.then(this, [this, kind, entries, target, targetKey, current](QFuture<void> done) {
        // The folders the operation touched: pages showing them reload when the listing cannot
        // be patched (rclone, or a move that failed part way).
        QStringList touched { targetKey };
        for (const FileEntryPtr &entry : entries)
            touched.append(entryParentKey(*entry));
        bool ok = true;
        try {
            done.waitForFinished();
            if (kind == EntryOperationKind::rename && !entries.isEmpty()) {
                // The old entry leaves the listing first, then a copy of it under the new key goes
                // in with the target's name and path.
                removeEntriesFromListing({ entries.first() });
                FileEntryPtr renamed = entryCopier(entries.first())(target->id);
                renamed->name = target->name;
                renamed->filePath = target->filePath;
                // The parent is cleared before entryParentKey is asked, so that it cannot answer
                // with the old entry's stored parent.
                renamed->parent_id.reset();
                renamed->parent_id = entryParentKey(*renamed);
                insertEntryIntoListing(renamed);
                Q_EMIT entryAdded(renamed);
            } else {
                // The moved entries were queued for their new folder by publish during the work,
                // so just the old ones remain to be taken out.
                if (kind == EntryOperationKind::move)
                    removeEntriesFromListing(entries);
                if (m_clipboard)
                    m_clipboard->clearClipboardAndSelection();
                else
                    clearSelection();
                if (isRclone(current))
                    markFoldersStale(touched);
            }
        } catch (...) {
            // Copies made before the failure were already handed to publish one by one; only a
            // failed move or rename marks the touched folders stale.
            ok = false;
            Q_EMIT toastRequested(failureText(std::current_exception()), ToastKind::plain, kLongToastMs);
            // Some entries may have moved before the failure: the pages show what is there now.
            if (kind != EntryOperationKind::copy)
                markFoldersStale(touched);
        }
        Q_EMIT overlayHidden();
        Q_EMIT changed();
        return ok;
    });
}

// Plain delete for both kinds of profile. S3 gets one recursive call whose last argument is false,
// where hardDeleteEntries passes the profile's versioned handling; rclone deletes entry by entry.
QFuture<bool> BrowserController::deleteEntries(const FileEntryList &entries)
{
    return runProfileOperation(ToastKind::plain, QStringLiteral("Deleting..."),
        [entries](const StorageProfile &profile, StorageOperations &operations) {
            if (!isRclone(profile)) {
                operations.deleteObjectsRecursive(profile, entries, false);
                return;
            }
            const EntryNameDecoder names(profile);
            for (const FileEntryPtr &entry : entries) {
                // rclone works with the readable path, so the key is decrypted for entries that
                // have none stored. The argument of value_or is evaluated in either case.
                const QString path = entry->filePath.value_or(names.decrypt(entry->id));
                // A purge removes a folder with everything in it, while the other call removes a
                // single file, so the entry's type has to be right.
                const RcloneRpcResult result = entry->isFolder()
                    ? rclonePurge(getRcloneBridge(), *profile.rcloneRemoteName, path)
                    : rcloneDeleteFile(getRcloneBridge(), *profile.rcloneRemoteName, path);
                // The first error leaves the loop and goes to the failure toast. The success
                // handler is skipped, so no entry leaves the listing, not even those deleted
                // before it.
                raiseRcloneRpcError(result.error);
            }
        },
        takeOutOfListing(entries));
}

// There is no rclone branch, so this is for profiles where offersHardDelete is true. A storage
// failure is shown as an error toast, other failures as a plain one.
QFuture<bool> BrowserController::hardDeleteEntries(const FileEntryList &entries)
{
    return runProfileOperation(ToastKind::plain, QStringLiteral("Deleting..."),
        [entries](const StorageProfile &profile, StorageOperations &operations) {
            operations.deleteObjectsRecursive(profile, entries, StorageOperations::versionedHandling(profile));
        },
        takeOutOfListing(entries),
        [](std::exception_ptr failure) { return isStorageOperationFailure(failure) ? ToastKind::error : ToastKind::plain; });
}

// Works on trash entries: once the storage has restored them, they leave the open listing, are
// announced as added, and the pages of their home folders are marked for reload.
QFuture<bool> BrowserController::restoreEntries(const FileEntryList &entries)
{
    return runProfileOperation(
        ToastKind::error, QStringLiteral("Restoring..."),
        [entries](const StorageProfile &profile, StorageOperations &operations) {
            operations.restoreLastVersions(profile, entries);
        },
        [this, entries] {
            // The objects are back: other devices hear of them as additions, not removals.
            removeEntriesFromListing(entries, { .runAffectedSyncTasks = true, .sendRemovalNotice = false });
            clearSelection();
            for (const FileEntryPtr &entry : entries)
                Q_EMIT entryAdded(entry);
            // The restored entries are back in their folders: open pages of those folders reload.
            QStringList folders;
            // Several entries of one folder add its key several times; the list is passed on with
            // the repeats.
            for (const FileEntryPtr &entry : entries)
                folders.append(entryParentKey(*entry));
            markFoldersStale(folders);
        },
        [](std::exception_ptr) { return ToastKind::error; });
}

QFuture<bool> BrowserController::deleteAllVersionsOfEntries(const FileEntryList &entries)
{
    QPointer<BrowserController> self(this);
    // Built ahead so that the success handler can run the usual removal from the listing and then
    // add its own toast.
    const std::function<void()> takeOut = takeOutOfListing(entries);
    return runProfileOperation(ToastKind::error, QStringLiteral("Deleting..."),
        [entries, self](const StorageProfile &profile, StorageOperations &operations) {
            // The progress texts come from the worker. Each one is queued to the controller's
            // thread, where showing the overlay again replaces its text while the deletion goes
            // on.
            operations.collectAndDeleteAllVersions(profile, entries, [self](const QString &text) {
                QMetaObject::invokeMethod(
                    self.data(), [self, text] { if (self) Q_EMIT self->overlayShown(text); }, Qt::QueuedConnection);
            });
        },
        [this, takeOut] {
            takeOut();
            Q_EMIT toastRequested(QStringLiteral("Removed all versions"), ToastKind::plain, kToastMs);
        },
        [](std::exception_ptr) { return ToastKind::error; });
}

// Adds a success toast to deleteEntries, which has already reported a failure itself. The count is
// that of the selected entries: a folder with 50 objects counts as one.
QFuture<bool> BrowserController::removeEntriesAction(const FileEntryList &entries)
{
    const qsizetype count = entries.size();
    return deleteEntries(entries).then(this, [this, count](bool ok) {
        if (ok)
            Q_EMIT toastRequested(QStringLiteral("Removed %1 items.").arg(count), ToastKind::plain, kToastMs);
        return ok;
    });
}

// Restores or deletes the given versions, with the flag choosing the overlay, the call and the
// final message. The listing is not patched afterwards, hence the hint in both messages about
// refreshing the screen.
QFuture<bool> BrowserController::versionAction(const QList<ObjectVersionInfo> &versions, bool restore)
{
    const QString done = restore ? QStringLiteral("Entry restored. Changes will be visible once screen is refreshed.")
                                 : QStringLiteral("Entry deleted. Changes will be visible once screen is refreshed.");
    return runProfileOperation(ToastKind::error, restore ? QStringLiteral("Restoring...") : QStringLiteral("Deleting..."),
        [versions, restore](const StorageProfile &profile, StorageOperations &operations) {
            if (restore)
                operations.restoreVersions(profile, versions);
            else
                operations.deleteVersions(profile, versions);
        },
        [this, done] { Q_EMIT toastRequested(done, ToastKind::plain, kToastMs); },
        [](std::exception_ptr) { return ToastKind::error; });
}

// Starts deleting at once without a question of its own, so the caller must have asked the user
// before.
QFuture<bool> BrowserController::deleteVersionsConfirmed(const QList<ObjectVersionInfo> &versions)
{
    return versionAction(versions, false);
}

QFuture<bool> BrowserController::restoreVersionsAction(const QList<ObjectVersionInfo> &versions)
{
    return versionAction(versions, true);
}

} // namespace halvane
