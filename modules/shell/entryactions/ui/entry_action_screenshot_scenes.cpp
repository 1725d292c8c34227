/*
 * Registers named screenshot scenes that put the action sheet, the dialogs, the pickers and the
 * versions page on a ScreenshotStage, filled with fixed sample data. Registration only stores a
 * callback per name; the widgets are built when the stage runs that callback. A scene usually sets
 * a profile, builds its widget, pumps the event loop through settle until asynchronous lists have
 * arrived, and then captures. Sample runners and the local sample folder are static and shared by
 * the scenes that ask for them, so a scene must not count on finding them untouched.
 */
#include "shell/entryactions/ui/entry_action_runners.h"
#include "shell/entryactions/ui/entry_actions_sheet.h"
#include "shell/entryactions/ui/entry_properties_dialog.h"
#include "shell/entryactions/ui/local_path_picker_page.h"
#include "shell/entryactions/ui/remote_folder_picker_dialog.h"
#include "shell/entryactions/ui/versions_page.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/window/root_window.h"
#include "transfers/offline/offline_files_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeView>

namespace halvane {

namespace {

// Builds a new entry on each call. EntryProperties holds that entry by pointer, so a scene may
// change props.entry without altering what the next scene gets.
EntryProperties sampleFileProperties()
{
    auto entry = makeFileEntry();
    entry->id = QStringLiteral("photos/2024/harbour.jpg");
    entry->name = QStringLiteral("harbour.jpg");
    entry->filePath = entry->id;
    entry->type = QStringLiteral("image");
    EntryProperties props;
    props.entry = entry;
    props.title = QStringLiteral("File: harbour.jpg");
    props.isImage = true;
    props.offersEncryptionInfo = true;
    // The two size figures agree in decimal units: 2483120 / 1000000 gives 2.48 MB. Scenes edit
    // this text by searching for "ETag" and "Raw size", so those words have to stay in it.
    props.propertiesText
        = QStringLiteral("Folder: photos/2024\nETag: 9b2cf535f27731c974343645a3985328\n"
                         "Raw size: 2483120B (2.48 MB)\nUploaded:\u00A0Tue, 12 Mar 2024 09:41:07\n"
                         "Modified:\u00A0\u00A0Mon, 11 Mar 2024 18:02:55\n");
    props.headersText = QStringLiteral("content-type: image/jpeg\nx-amz-meta-camera: X-T3\n");
    return props;
}

// Lets queued replies of ready futures land before the picture is taken.
void settle(const std::function<bool()> &done)
{
    // Gives up silently after 200 passes of up to 10 ms each, roughly two seconds at most. A pass
    // returns early once no events are pending, so the real wait can be much shorter. The caller
    // carries on either way, with whatever state has been reached.
    for (int i = 0; i < 200 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The name is the part after the last slash: "photos/2024" gives "2024", and a path without a
// slash, such as "music", is used whole. Paths must not end in a slash, or the name comes out
// empty.
FileEntryPtr sampleFolder(const QString &path, const QDateTime &updated)
{
    auto entry = makeFileEntry();
    entry->id = path;
    entry->filePath = path;
    entry->name = path.section(QLatin1Char('/'), -1);
    entry->type = QStringLiteral("folder");
    entry->updated_at = updated;
    return entry;
}

// Both services answer from constants through futures that are already finished, so the picker
// needs neither a daemon nor a network. The profile argument is ignored, which gives every profile
// the same remote and the same tree.
FolderTreeServices sampleTreeServices()
{
    FolderTreeServices services;
    services.ensureRemote
        = [](const StorageProfile &) { return QtFuture::makeReadyFuture(QStringLiteral("halvane-s3:")); };
    services.listFolders = [](const QString &, const QString &directory) {
        const QDateTime when(QDate(2024, 5, 14), QTime(10, 0));
        QList<FileEntryPtr> folders;
        // An empty directory stands for the top of the remote. Only "photos" has subfolders; any
        // other directory falls through both branches and returns an empty list, which the tree
        // has to treat as listed with nothing in it.
        if (directory.isEmpty()) {
            for (const char *name : { "photos", "documents", "backups", "music" })
                folders.append(sampleFolder(QString::fromLatin1(name), when));
        } else if (directory == QLatin1String("photos")) {
            for (const char *name : { "2023", "2024" })
                folders.append(sampleFolder(QStringLiteral("photos/") + QLatin1String(name), when));
        }
        return QtFuture::makeReadyFuture(folders);
    };
    return services;
}

// A small home folder for the local picker.
QString sampleLocalFolder()
{
    // Static, so the folder outlives the call and stays on disk while a page shows it;
    // QTemporaryDir removes it when the static is destroyed at exit. Later calls reuse the same
    // path and write the same files again.
    static QTemporaryDir dir;
    const QString root = dir.path();
    for (const char *folder : { "Documents", "Downloads", "Pictures", "Music", "projects", "notes" })
        QDir(root).mkpath(QString::fromLatin1(folder));
    const QList<std::pair<const char *, qint64>> files { { "holiday.jpg", 2483120 }, { "budget.xlsx", 48213 },
        { "readme.md", 1536 }, { "talk.mp4", 73400320 } };
    int age = 0;
    for (const auto &[name, size] : files) {
        QFile file(root + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly)) {
            // Resizing gives the file its listed length without writing any content, even for the
            // 73400320 byte one. The time is set afterwards because changing the length would
            // itself update the modification time.
            file.resize(size);
            // Each file is a week older than the one before: holiday.jpg is dated 1 June 2024,
            // budget.xlsx 25 May, readme.md 18 May and talk.mp4 11 May. A file that can't be
            // opened is skipped and doesn't use up a week.
            file.setFileTime(QDateTime(QDate(2024, 6, 1), QTime(9, 30)).addDays(-7 * age++),
                QFileDevice::FileModificationTime);
        }
    }
    return root;
}

// The runners as the app installs them, over an idle offline controller: the sheets then offer
// what the app offers. Nothing is run in a scene.
void installSampleRunners()
{
    // Static because the services keep a bare pointer to it, which is read long after this
    // function returns. If a controller is already installed, the early return leaves the existing
    // services and runners as they are.
    static OfflineFilesController offline(OfflineFilesController::Services {});
    if (entryActionServices().offlineFiles)
        return;
    EntryActionServices services;
    services.offlineFiles = &offline;
    services.isPreviewable = [](const FileEntry &entry) {
        return entry.type == QLatin1String("image") || entry.type == QLatin1String("text");
    };
    installEntryActionRunners(services);
}

} // namespace

void registerEntryActionScreenshotScenes(ScreenshotScenes &scenes)
{
    // The flag is captured by value, since the callback runs after the loop variable is gone. The
    // folder's id ends in a slash while the file's does not.
    for (const bool folder : { false, true }) {
        scenes.add(folder ? QStringLiteral("entry-actions-folder") : QStringLiteral("entry-actions-file"),
            [folder](ScreenshotStage &stage) {
                const StorageProfile profile = ScreenshotStage::sampleS3Profile();
                stage.setProfile(profile);
                stage.navigate(QStringLiteral("/about"));
                // Has to come before entryActionsFor, which reads the services and drops every
                // action that has no runner at that moment.
                installSampleRunners();
                auto entry = makeFileEntry();
                entry->id = folder ? QStringLiteral("photos/2024/") : QStringLiteral("photos/harbour.jpg");
                entry->name = folder ? QStringLiteral("2024") : QStringLiteral("harbour.jpg");
                entry->type = folder ? QStringLiteral("folder") : QStringLiteral("image");
                const RootPageSource page;
                // Taking the result directly does not block for a profile without an rclone remote
                // name, because entryActionsFor then returns a finished future.
                const auto actions = entryActionsFor({ entry }, profile, page).result();
                auto *sheet = new EntryActionsSheet({ entry }, actions, &stage.root());
                // Uses show and not exec, which would start its own event loop and hold back the
                // capture until the dialog was closed.
                sheet->show();
                stage.captureDialog(sheet);
            });
    }
    scenes.add(QStringLiteral("objects-delete"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/about"));
        FileEntryList entries;
        // More than one entry selects the plural wording, so the title reads "Objects delete (3)".
        for (int i = 0; i < 3; ++i) {
            auto entry = makeFileEntry();
            entry->id = QStringLiteral("old/%1.log").arg(i);
            entries.append(entry);
        }
        auto *dialog = new DeleteAllVersionsDialog(entries, &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });
    scenes.add(QStringLiteral("properties-dialog"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/about"));
        EntryProperties props = sampleFileProperties();
        props.entry->id = QStringLiteral("v4k1n0s2/q8d3m1/x3f9a0b7c2");
        props.nameEncrypted = true;
        // Puts the new line directly before "ETag", which places it after the "Folder" line of the
        // sample text.
        props.propertiesText.insert(props.propertiesText.indexOf(QStringLiteral("ETag")),
            QStringLiteral("Encrypted path: v4k1n0s2/q8d3m1/x3f9a0b7c2\n"));
        props.propertiesText += QStringLiteral(
            "\n\nCipher version: V2\nFilesize: 2482392B\n"
            "Nonce: 3q2+7w0ZpX8mN4aB1cD2eF3gH4iJ5k=\nMD5: 5d41402abc4b2a76b9719d911017c592\n");
        // Together with offersEncryptionInfo from the sample, this turns the key button into the
        // "Refresh" one.
        props.hasEncryptionInfo = true;
        auto *dialog = new EntryPropertiesDialog(props, &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });

    scenes.add(QStringLiteral("properties-exif"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/about"));
        // The buttons show where their actions are installed; the scene only draws them.
        if (!entryPropertiesActions().showExif)
            entryPropertiesActions().showExif = [](const FileEntryPtr &, QWidget *) {};
        // The registry is process-wide, so these empty actions remain after the scene. They are
        // set only where nothing is installed, which keeps real actions in force.
        if (!entryPropertiesActions().invalidateThumbnail)
            entryPropertiesActions().invalidateThumbnail
                = [](const StorageProfile &, const FileEntryPtr &) {};
        EntryProperties props = sampleFileProperties();
        props.offersEncryptionInfo = false;
        // The dialog adds the invalidate button only when a thumbnail path is set as well as the
        // action.
        props.thumbnailPath = QStringLiteral(".thumb/l_9b2cf535f27731c974343645a3985328.jpg");
        props.propertiesText.replace(QStringLiteral("Raw size"), QStringLiteral("Size"));
        props.propertiesText += QStringLiteral("\n\nThumbnail path: ") + *props.thumbnailPath;
        auto *dialog = new EntryPropertiesDialog(props, &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });

    scenes.add(QStringLiteral("remote-folder-picker"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/about"));
        auto *dialog = new RemoteFolderPickerDialog(
            QStringLiteral("Select destination path"), sampleTreeServices(), &stage.root());
        dialog->setProfiles({ ScreenshotStage::sampleS3Profile(), ScreenshotStage::sampleRcloneProfile() });
        const QModelIndex root = dialog->model()->index(0, 0);
        dialog->tree()->expand(root);
        // Child rows arrive through the event loop after the expand, so an index below the root
        // resolves only once this wait has succeeded. Each deeper level needs the same wait.
        settle([&] { return dialog->model()->rowCount(root) > 0; });
        const QModelIndex photos = dialog->model()->index(0, 0, root);
        dialog->tree()->expand(photos);
        settle([&] { return dialog->model()->rowCount(photos) > 0; });
        const QModelIndex music = dialog->model()->index(2, 0, root);
        dialog->tree()->expand(music);
        // Waits on a flag and not on a row count: a folder without subfolders keeps a count of
        // zero, and the wait would run to its limit.
        settle([&] { return dialog->model()->data(music, FolderTreeModel::ListedRole).toBool(); });
        dialog->tree()->setCurrentIndex(music);
        dialog->show();
        stage.captureDialog(dialog);
    });

    scenes.add(QStringLiteral("file-browser"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        const QString home = sampleLocalFolder();
        auto *page = new LocalPathPickerPage(
            LocalPickerRequest {
                QVariantMap { { QStringLiteral("startPath"), home },
                    { QStringLiteral("allowMultiple"), true }, { QStringLiteral("allowPickingFile"), true } },
                {} },
            { { home, QStringLiteral("Home") },
                { QStringLiteral("/media/usb"), QStringLiteral("USB stick") } });
        // The files are toggled by full path after the listing has ended, and the paths must match
        // names that sampleLocalFolder creates.
        settle([&] { return !page->picker()->isListing(); });
        page->picker()->toggle(home + QStringLiteral("/holiday.jpg"), false);
        page->picker()->toggle(home + QStringLiteral("/readme.md"), false);
        stage.showInPageArea(page);
    });

    for (const bool sheet : { false, true }) {
        scenes.add(sheet ? QStringLiteral("version-actions") : QStringLiteral("versions"),
            [sheet](ScreenshotStage &stage) {
                const StorageProfile profile = ScreenshotStage::sampleS3Profile();
                stage.setProfile(profile);
                // Stands in for the server and answers with the same three versions for any key,
                // newest first: 3 June, 1 June and 25 May 2024. The newest leaves its last two
                // fields unset while the older ones fill them, so the page shows both kinds of
                // row.
                const auto lister = [](const StorageProfile &, const QString &key) {
                    QList<ObjectVersionInfo> versions;
                    const QDateTime newest(QDate(2024, 6, 3), QTime(14, 12, 9));
                    versions.append({ true, key, newest, true, QStringLiteral("Tq0ZK3mFvS0pZ1c9"),
                        std::nullopt, std::nullopt });
                    versions.append(
                        { false, key, newest.addDays(-2), false, QStringLiteral("Hx9e2L0pQ7rA1b3c"), 48213,
                            QStringLiteral("\"9b2cf535f27731c974343645a3985328\"") });
                    versions.append(
                        { false, key, newest.addDays(-9), false, QStringLiteral("b8V0x2Yt5nM4k1qZ"), 47120,
                            QStringLiteral("\"e4d909c290d0fb1ca068ffaddf22cbd0\"") });
                    return versions;
                };
                installSampleRunners();
                auto *page = new VersionsPage(QStringLiteral("notes/minutes.txt"), profile, lister);
                // The page must have finished loading before it is shown, and before the second
                // variant asks it for a version's menu.
                settle([&] { return !page->state()->isLoading(); });
                stage.showInPageArea(page);
                if (sheet) {
                    QMenu *menu = page->versionActionsMenu(1);
                    menu->show();
                    stage.captureDialog(menu);
                }
            });
    }
}

} // namespace halvane
