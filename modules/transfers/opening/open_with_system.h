#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QString>

#include <functional>

namespace halvane {

class OpenedFilesWatcher;
class TransferManager;

// A fetch in progress, as the fetch card shows it.
struct OpenFetchCard
{
    std::function<void(qint64 bytes)> progress;
    std::function<void()> close;
};

struct OpenWithSystemServices
{
    TransferManager *transfers = nullptr;
    OpenedFilesWatcher *watcher = nullptr;
    // Hands a local file to the desktop's application for it; false when none could be started.
    std::function<bool(const QString &path)> openWithSystem;
    std::function<void(const QString &)> showToast;
    // Shows the fetch card for the entry; cancel stops the fetch.
    std::function<OpenFetchCard(const FileEntry &entry, std::function<void()> cancel)> showFetchCard;
};

struct OpenWithSystemOptions
{
    bool watchChanges = true;
    bool offlinePage = false;
    std::function<QString(const FileEntry &)> offlineCopyPath;
};

// Offline copies at or over this size are opened in place rather than copied first.
inline constexpr qint64 kOpenInPlaceLimit = 52428800;

// The entry's preview copy: a folder of its own per profile and key inside the preview folder, so
// two files of one name from different folders never share a copy, then the name (checked).
QString previewCopyPath(const StorageProfile &profile, const FileEntry &entry);

// `xdg-open` with the path as its one argument (no shell), else Qt's desktop services.
bool openPathWithDesktop(const QString &path);

// Opens the entry with the desktop's application: its offline copy on offline pages, else a copy
// fetched into the preview folder behind the fetch card, watched so that saves go back to the
// opened key of this profile. The future gives whether an application was started.
QFuture<bool> openEntryWithSystem(const OpenWithSystemServices &services, const StorageProfile &profile,
    const FileEntryPtr &entry, OpenWithSystemOptions options = {});

} // namespace halvane
