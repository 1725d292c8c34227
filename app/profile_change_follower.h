#pragma once

#include "profiles/storage_profile.h"

#include <QObject>

#include <functional>
#include <optional>

namespace halvane {

class BrowserController;
class FileIndexModel;
class ProfileState;

// Follows changes of the current connection's settings to what depends on them: a change of
// encryption, filename encryption, V2, versioning or endpoint remakes the app-made rclone
// remotes (a crypt remote over an encrypted bucket) and loads the open listings again; when the
// names change, the folder cache, the file index and the thumbnails under the old names go.
class ProfileChangeFollower : public QObject
{
    Q_OBJECT

public:
    struct Dependants
    {
        BrowserController *browser = nullptr;
        FileIndexModel *fileIndex = nullptr;
        std::function<void()> reloadOpenListings;
        // Remakes the profile's app-made rclone remotes; refreshRcloneRemotesForProfileAsync by default.
        std::function<void(const StorageProfile &)> refreshRemotes;
        // Empties the thumbnail cache (its files are named after the old keys).
        std::function<void()> dropThumbnails;
    };

    ProfileChangeFollower(ProfileState &state, Dependants dependants, QObject *parent = nullptr);

    // Whether the change from one record to the next of the same connection changes the names
    // of its objects, or anything the listings and remotes follow.
    static bool namesChanged(const StorageProfile &before, const StorageProfile &after);
    static bool listingsChanged(const StorageProfile &before, const StorageProfile &after);

private:
    void follow();

    ProfileState &m_state;
    Dependants m_dependants;
    std::optional<StorageProfile> m_last;
};

} // namespace halvane
