#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"
#include "profiles/storage_profile.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

struct ListingThumbnailServices;
class ThumbnailTaskQueue;

// What a row shows in its picture box.
struct EntryPicture
{
    enum class State {
        typeIcon, // no picture for this entry here
        pending, // loading: the type icon stands in
        ready,
        failed, // the fallback icon
        empty, // no current profile
    };
    State state = State::typeIcon;
    QImage image;
    // The load the picture belongs to (empty for type icons).
    QString key;
};

// The thumbnails of listing rows, loaded only when a row asks (rows are asked for when painted,
// so only rows in view load). A load is keyed by the entry's cache key: the local cache first,
// then the bucket's stored thumbnail, and only when the bucket has none a generation through the
// thumbnail queue (a few at a time, newest first). Decoding runs on workers too; the UI thread
// only takes finished images. Lives on the UI thread.
class EntryThumbnailLoader : public QObject
{
    Q_OBJECT

public:
    EntryThumbnailLoader(
        const ListingThumbnailServices *services, ThumbnailTaskQueue *queue, QObject *parent = nullptr);
    // Over the app's services and queue.
    static EntryThumbnailLoader &instance();

    // The row's picture now; the first ask for a key starts its load.
    EntryPicture picture(const FileEntry &entry, const ListingPageSource &page,
        const std::optional<StorageProfile> &profile, bool showImagesSetting);
    // Failed loads are tried again when next asked for (a refreshed listing).
    void forgetFailures();

    // Decoded pictures are kept up to this many KiB, least recently shown dropped first.
    static constexpr int kMaxCacheKiB = 64 * 1024;

Q_SIGNALS:
    // A load ended (ready or failed): rows of that key repaint.
    void pictureChanged(const QString &key);

private:
    void start(const QString &key, const FileEntry &entry, const StorageProfile &profile, bool offlinePage,
        bool upload);
    void generate(const QString &key, const FileEntry &entry, const StorageProfile &profile,
        const std::optional<QString> &localPath, bool upload);
    void finishReady(const QString &key, const QImage &image);
    void finishFailed(const QString &key, const QString &error);

    const ListingThumbnailServices *m_services;
    ThumbnailTaskQueue *m_queue;
    QCache<QString, QImage> m_images;
    QHash<QString, EntryPicture::State> m_states; // pending and failed keys
    bool m_loggedWithoutProfile = false;
};

} // namespace halvane

Q_DECLARE_METATYPE(halvane::EntryPicture)
