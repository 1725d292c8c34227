/*
 * Answers a row's request for a picture at once from memory and fills the gaps in the background.
 * A miss in both the image cache and the state table starts a worker step, which yields either a
 * decoded image or a request to generate one through the queue. Both routes end in finishReady or
 * finishFailed, which update the tables before announcing the key, so a repainting row finds the
 * new result. Workers get copies of what they need and leave the loader's members alone.
 */
#include "shell/filebrowser/entry_thumbnail_loader.h"

#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_paths.h"
#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "shell/filebrowser/entry_row_rules.h"
#include "shell/filebrowser/listing_thumbnail_services.h"
#include "shell/filebrowser/thumbnail_task_queue.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <stdexcept>

namespace halvane {

namespace {

// Thumbnails are 224 wide; anything larger (an entry under ".thumb" that is no thumbnail, a
// big svg) is decoded down to this so one row never costs more than a tile needs.
constexpr int kMaxPictureEdge = 448;

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

bool isSvgEntry(const FileEntry &entry)
{
    return lowerExtension(entry.filePath.value_or(entry.name.value_or(entry.id))) == QLatin1String("svg");
}

QImage renderSvg(const ThumbnailPicture &picture)
{
    QSvgRenderer renderer;
    if (picture.bytes)
        renderer.load(*picture.bytes);
    else if (picture.path)
        renderer.load(*picture.path);
    if (!renderer.isValid())
        throw std::runtime_error("The svg picture does not render");
    QSize size = renderer.defaultSize();
    // An svg that states no size is drawn as a square. The scaling below fits both cases into 224
    // by 224, enlarging small ones as well: 100 by 50 becomes 224 by 112.
    if (size.isEmpty())
        size = QSize(kMaxPictureEdge, kMaxPictureEdge);
    size.scale(QSize(224, 224), Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// Runs on a worker.
QImage decodePicture(const ThumbnailPicture &picture, bool svg)
{
    if (svg)
        return renderSvg(picture);
    // Declared before the reader, which keeps a pointer to it, so the buffer is destroyed after
    // the reader.
    QBuffer buffer;
    QImageReader reader;
    if (picture.bytes) {
        buffer.setData(*picture.bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else if (picture.path) {
        reader.setFileName(*picture.path);
    } else {
        throw std::runtime_error("The thumbnail has no content");
    }
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling is set before the read so that large sources are reduced while loading: 4000 by 3000
    // comes out as 448 by 336. When the format can't tell its size up front, the size is invalid
    // (-1 by -1), the test fails and the image is read at full size.
    if (size.width() > kMaxPictureEdge || size.height() > kMaxPictureEdge)
        reader.setScaledSize(size.scaled(kMaxPictureEdge, kMaxPictureEdge, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(("The thumbnail does not decode: " + reader.errorString()).toStdString());
    return image;
}

// What the first step on the worker found.
struct FirstStep
{
    // Filled when the cache, the stored thumbnail or an offline svg supplied the picture;
    // localPath is then not looked at.
    std::optional<QImage> image;
    // No picture yet: make one (from this local file when set).
    std::optional<QString> localPath;
};

} // namespace

EntryThumbnailLoader::EntryThumbnailLoader(
    const ListingThumbnailServices *services, ThumbnailTaskQueue *queue, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_queue(queue)
    , m_images(kMaxCacheKiB)
{ }

EntryThumbnailLoader &EntryThumbnailLoader::instance()
{
    static EntryThumbnailLoader loader(&ListingThumbnailServices::app(), &ThumbnailTaskQueue::instance());
    return loader;
}

// Runs on each paint, so it must not block. The cheap refusals come first and give the type icon;
// after them come the decoded image, then a known pending or failed state, and last a new load.
EntryPicture EntryThumbnailLoader::picture(const FileEntry &entry, const ListingPageSource &page,
    const std::optional<StorageProfile> &profile, bool showImagesSetting)
{
    if (!entryShowsPicture(entry, page, profile, showImagesSetting))
        return {};
    if (!m_services || !m_services->available())
        return {};
    if (!profile) {
        // Once per spell without a profile: every painted row asks again.
        if (!m_loggedWithoutProfile) {
            m_loggedWithoutProfile = true;
            instanceLog().warning(QStringLiteral("Empty credentials when fetching thumbnail."));
        }
        return { EntryPicture::State::empty, {}, {} };
    }
    // A profile is back, so the next spell without one is logged again.
    m_loggedWithoutProfile = false;
    if (m_services->supportsProfile && !m_services->supportsProfile(*profile))
        return {};
    const QString key = m_services->cacheKey(*profile, entry);
    if (const QImage *image = m_images.object(key))
        return { EntryPicture::State::ready, *image, key };
    // This lookup keeps a key from being loaded twice at once, and a failed key from being retried
    // on each repaint.
    const auto state = m_states.constFind(key);
    if (state != m_states.constEnd())
        return { *state, {}, key };
    start(key, entry, *profile, page.isOffline(), thumbnailUploadAllowed(*profile, page));
    return { EntryPicture::State::pending, {}, key };
}

void EntryThumbnailLoader::forgetFailures()
{
    // Pending keys stay, because their loads are still running and removing them would let the
    // next paint start a second one.
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (*it == EntryPicture::State::failed)
            it = m_states.erase(it);
        else
            ++it;
    }
}

void EntryThumbnailLoader::start(
    const QString &key, const FileEntry &entry, const StorageProfile &profile, bool offlinePage, bool upload)
{
    // Set before the work begins, so further paints of the same key find it and wait.
    m_states.insert(key, EntryPicture::State::pending);
    // Copied by value for the worker, which may still be running after the loader is gone.
    const ListingThumbnailServices services = *m_services;
    const bool svg = isSvgEntry(entry);
    QFuture<FirstStep> first = QtConcurrent::run([services, entry, profile, offlinePage, svg] {
        FirstStep step;
        std::optional<QString> offlineCopy;
        // On an offline page a missing copy ends the load here, before the cache or the bucket is
        // asked. The exception reaches finishFailed through the error callback.
        if (offlinePage) {
            offlineCopy = offlineCopyPath(entry, profile);
            if (!QFileInfo(*offlineCopy).isFile())
                throw std::runtime_error("The entry has no offline copy");
        }
        if (const auto cached = services.cachedPicture(profile, entry)) {
            step.image = decodePicture(*cached, svg);
            return step;
        }
        if (offlineCopy) {
            // An svg is its own picture; everything else is made from the copy.
            if (svg)
                step.image = decodePicture(ThumbnailPicture { offlineCopy, std::nullopt }, true);
            else
                step.localPath = offlineCopy;
            return step;
        }
        // With nothing stored, the step goes back with both fields empty, and generate then runs
        // without a local file.
        if (const auto stored = services.fetchStored(profile, entry))
            step.image = decodePicture(*stored, svg);
        return step;
    });
    // whenFinished, not then(context): a loader may go (tests) while its loads still run.
    whenFinished(
        first, this,
        [this, key, entry, profile, upload](const FirstStep &step) {
            if (step.image)
                finishReady(key, *step.image);
            else
                generate(key, entry, profile, step.localPath, upload);
        },
        [this, key](const QString &error) { finishFailed(key, error); });
}

void EntryThumbnailLoader::generate(const QString &key, const FileEntry &entry, const StorageProfile &profile,
    const std::optional<QString> &localPath, bool upload)
{
    const ListingThumbnailServices services = *m_services;
    // The queued future carries no value, so the image travels in this shared holder: the worker
    // writes it, and the callback reads it once the future has finished. Shared ownership keeps it
    // alive for a worker that outlasts the loader.
    auto made = std::make_shared<QImage>();
    const bool svg = isSvgEntry(entry);
    QFuture<void> done = m_queue->enqueue([services, entry, profile, localPath, upload, made, svg] {
        return QtConcurrent::run([services, entry, profile, localPath, upload, made, svg] {
            *made = decodePicture(services.generate(profile, entry, localPath, upload), svg);
        });
    });
    whenFinished(
        done, this, [this, key, made] { finishReady(key, *made); },
        [this, key](const QString &error) { finishFailed(key, error); });
}

void EntryThumbnailLoader::finishReady(const QString &key, const QImage &image)
{
    // Success leaves no state behind, only the cached image. Once the cache drops that image the
    // key is unknown again, and the next paint starts a new load.
    m_states.remove(key);
    // Cost is in KiB to match the cache limit. A 224 by 224 picture at 4 bytes per pixel is 200704
    // bytes, so it costs 196, and about 334 of them fit in 65536. The minimum of 1 keeps tiny
    // images from counting as free.
    const int cost = std::max(1, int(image.sizeInBytes() / 1024));
    // The cache takes ownership of the new image and deletes it on eviction.
    m_images.insert(key, new QImage(image), cost);
    Q_EMIT pictureChanged(key);
}

void EntryThumbnailLoader::finishFailed(const QString &key, const QString &error)
{
    instanceLog().warning(QStringLiteral("Thumbnail request failed. ") + error);
    // Replaces the pending state and stays until forgetFailures, so the row keeps its fallback
    // icon meanwhile.
    m_states.insert(key, EntryPicture::State::failed);
    Q_EMIT pictureChanged(key);
}

} // namespace halvane
