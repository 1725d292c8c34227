/*
 * Sorts entries into kinds such as "video" or "text" by their extension. The entry functions pick
 * a path, key or name, cut the extension from it with lowerExtension and pass it to
 * entryTypeForExtension, which answers from a cache shared by all threads or else from lookUpType.
 * lookUpType checks fixed extension sets and, for some kinds, the MIME database. An extension of
 * no kind gives no value, which entryTypeOf and entryTypeFromFlags turn into "file".
 */
#include "browser/entries/entry_types.h"

#include "browser/entries/entry_paths.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QSet>

#include <stdexcept>

namespace halvane {

namespace {

using Extensions = QSet<QString>;

Extensions extensions(std::initializer_list<const char *> names)
{
    Extensions set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

QString mimeTypeOfExtension(const QString &extension)
{
    static const QMimeDatabase database;
    // Only the made-up name "x.<extension>" is matched; MatchExtension keeps Qt from opening a
    // file.
    const QMimeType type
        = database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    // The default type means that nothing matched. As an empty text it fails each MIME test in
    // lookUpType.
    return type.isDefault() ? QString() : type.name();
}

// The first match wins, so the order of the tests counts. "webm" is in no set but becomes "video"
// through video/webm, and "html" becomes "text" through text/html, while "tiff" gets no kind
// because images go by their set alone. An empty extension matches nothing.
std::optional<QString> lookUpType(const QString &ext)
{
    static const Extensions video = extensions({ "mp4", "3gp", "mkv", "avi", "m4v", "flv", "mov" });
    static const Extensions audio = extensions({ "mp3", "wav", "m4a", "aac", "wma", "flac", "ape", "opus" });
    static const Extensions image
        = extensions({ "jpg", "jpeg", "png", "gif", "webp", "bmp", "heic", "heif", "avif", "svg" });
    static const Extensions word = extensions({ "doc", "docx", "odt" });
    static const Extensions spreadsheet = extensions({ "xls", "xlsx", "ods" });
    static const Extensions powerPoint = extensions({ "ppt", "pptx", "odp" });
    // "LICENSE" is listed but never equals a lower-cased extension.
    static const Extensions text = extensions({ "cfg", "yml", "desktop", "lock", "xml", "py", "gitignore",
        "LICENSE", "csv", "cpp", "bat", "h", "manifest", "rc", "swift", "txt", "php", "java", "kt", "dart",
        "yaml", "json", "plist", "bash", "crt", "sh" });
    static const Extensions textMime
        = extensions({ "text/plain", "text/html", "text/css", "text/javascript" });
    static const Extensions archive
        = extensions({ "tar", "gz", "tgz", "zip", "rar", "bz2", "7z", "lz4", "ace", "cab", "dmg", "iso" });

    const QString mime = ext.isEmpty() ? QString() : mimeTypeOfExtension(ext);
    if (video.contains(ext) || mime.startsWith(QStringLiteral("video/")))
        return QStringLiteral("video");
    if (audio.contains(ext) || mime.startsWith(QStringLiteral("audio/")))
        return QStringLiteral("audio");
    if (image.contains(ext))
        return QStringLiteral("image");
    if (ext == QStringLiteral("pdf"))
        return QStringLiteral("pdf");
    if (word.contains(ext))
        return QStringLiteral("word");
    if (spreadsheet.contains(ext))
        return QStringLiteral("spreadsheet");
    if (powerPoint.contains(ext))
        return QStringLiteral("powerPoint");
    if (text.contains(ext) || textMime.contains(mime))
        return QStringLiteral("text");
    if (archive.contains(ext))
        return QStringLiteral("archive");
    if (ext == QStringLiteral("md"))
        return QStringLiteral("markdown");
    return std::nullopt;
}

} // namespace

std::optional<QString> entryTypeForExtension(const QString &lowerExtension)
{
    // Listings ask for the same few extensions over and over; the MIME look-up is the slow part.
    static QMutex mutex;
    // Extensions without a kind are kept too, as a stored nullopt, so they don't reach the MIME
    // database again.
    static QHash<QString, std::optional<QString>> known;
    {
        QMutexLocker lock(&mutex);
        const auto it = known.constFind(lowerExtension);
        if (it != known.constEnd())
            return *it;
    }
    // Runs without the lock, so a slow look-up doesn't hold up other threads. Two threads may work
    // out the same extension at once; both get the same answer, and the second insert merely
    // replaces it.
    std::optional<QString> type = lookUpType(lowerExtension);
    QMutexLocker lock(&mutex);
    // Bounds the memory that odd file names can take up. Once 4096 extensions are held, new ones
    // are looked up on each call.
    if (known.size() < 4096)
        known.insert(lowerExtension, type);
    return type;
}

QString entryLowerExtension(const FileEntry &entry, const EntryNameDecoder *names)
{
    return lowerExtension(entry.filePath ? *entry.filePath : decryptKey(entry.id, names));
}

QString entryExtension(const FileEntry &entry)
{
    if (!entry.name)
        throw std::logic_error("entryExtension needs the entry's name");
    return lowerExtension(*entry.name);
}

QString entryBaseName(const FileEntry &entry, const EntryNameDecoder *names)
{
    return posixBasename(entry.filePath ? *entry.filePath : decryptKey(entry.id, names));
}

QString entryTypeOf(const FileEntry &entry, const EntryNameDecoder *names)
{
    if (entry.isFolder())
        return QStringLiteral("folder");
    // A path "a/b.PDF" gives "pdf" as its extension and its kind; "a/b" has no extension and gives
    // "file".
    return entryTypeForExtension(entryLowerExtension(entry, names)).value_or(QStringLiteral("file"));
}

// Goes by displayName() and takes no decoder, so it can differ from entryTypeOf when the shown
// name and the path end in different extensions.
QString entryTypeFromFlags(const FileEntry &entry)
{
    if (entry.isFolder())
        return QStringLiteral("folder");
    return entryTypeForExtension(lowerExtension(entry.displayName())).value_or(QStringLiteral("file"));
}

} // namespace halvane
