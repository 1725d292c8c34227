#pragma once

#include "browser/file_entry.h"

#include <QList>
#include <QString>

#include <functional>

namespace halvane {

// One item of the playlist player: id = the entry's key, title = its name.
struct AudioPlaylistItem
{
    QString id;
    QString title;
    QString source; // a local path or a URL
    bool operator==(const AudioPlaylistItem &) const = default;
};

struct AudioPlaylistInputs
{
    QList<FileEntryPtr> entries;
    // The URL the opening prepared for a single entry; when empty it is worked out like the others.
    QString singleSourceUrl;
    bool offlinePage = false;
    // The entry's offline copy; only existing files are played.
    std::function<QString(const FileEntry &)> offlineCopy;
    // The URL an item plays from: through the proxy for an encrypted profile, else the object's
    // own URL. May block (it probes encrypted objects).
    std::function<QString(const FileEntry &)> playbackUrl;
};

// The playlist's items in list order. Offline pages play the copies and leave out entries
// without one; a single entry plays the page's source URL without a new probe. Blocks: call on a
// worker when playbackUrl does.
QList<AudioPlaylistItem> buildAudioPlaylist(const AudioPlaylistInputs &inputs);

} // namespace halvane
