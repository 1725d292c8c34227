#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"
#include "shell/entryactions/ui/entry_actions_sheet.h"

#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace halvane {

class OfflineFilesController;
class OpenedFilesWatcher;
class TransferManager;

// How a preview is to be opened: the route's flags, and the listing it pages through.
struct EntryPreviewRequest
{
    bool forceTextPreview = false;
    bool disableEdit = false;
    bool disableLeftRightArrowOverlay = false;
    bool offlinePage = false;
    bool sharedLinkPage = false;
    FileEntryList listing;
};

// The app-wide objects and the features above this module that the actions run through. Set
// once at start-up; what is left unset keeps its action off the sheet (or, for the desktop
// calls, falls back on Qt's own).
struct EntryActionServices
{
    TransferManager *transfers = nullptr;
    OfflineFilesController *offlineFiles = nullptr;
    OpenedFilesWatcher *openedFiles = nullptr;

    // The preview screens: which entries they show, and opening one (encrypted media through
    // the streaming proxy).
    std::function<bool(const FileEntry &)> isPreviewable;
    std::function<void(const StorageProfile &, const FileEntry &, const EntryPreviewRequest &)> openPreview;

    // The desktop: the folder picker (none when cancelled), the default application for a file,
    // the Downloads folder.
    std::function<std::optional<QString>(QWidget *context)> pickFolder;
    std::function<bool(const QString &path)> openWithSystem;
    std::function<std::optional<QString>()> downloadsFolder;
    std::function<void()> openTransfersPanel;
    // "Share link": the share sheet of the entries; none keeps the action off the sheet.
    std::function<void(const FileEntryList &entries)> shareEntries;
};

EntryActionServices &entryActionServices();

// Keeps the services and gives the actions that run through them their runners: open
// externally, preview, preview as text, play, download, download (zip) and, with an offline
// controller, the offline toggle; with a share sheet, Share link.
void installEntryActionRunners(EntryActionServices services);

// A request over the app-wide browser controller and clipboard and the current profile; the
// page is the controller's current listing when none is given.
EntryActionRequest entryActionRequestFor(
    QWidget *context, const FileEntryList &entries, std::shared_ptr<ListingPageSource> page = nullptr);

// The version sheet's request: one version of a key, with the decrypted name of the key.
struct VersionActionRequest
{
    ObjectVersionInfo version;
    QString displayName;
    QWidget *context = nullptr;
    StorageProfile profile;
    BrowserController *browser = nullptr;
};

// The entry a version action works on: the version's key, its version id, size and ETag.
FileEntryPtr versionEntryFor(const ObjectVersionInfo &version, const QString &displayName);

// Runs one version action: open (no change watch), preview and preview as text (no editing, no
// arrows), download into a chosen folder, delete after "Are you sure?", restore.
void runVersionAction(VersionContextAction action, const VersionActionRequest &request);

// The version sheet's actions for the version, as its rules allow (preview only for previewable
// names; preview as text for plain "file" types).
QList<VersionContextAction> versionActionsFor(
    const ObjectVersionInfo &version, const QString &displayName, bool hidePreviewActions = false);

// The label of a version action ("Open externally", "Preview", ...).
QString versionActionLabel(VersionContextAction action);

// The version sheet as a menu: one item per offered action; choosing one closes the menu and
// runs it.
QMenu *versionActionsMenu(const VersionActionRequest &request, bool hidePreviewActions, QWidget *parent);

} // namespace halvane
