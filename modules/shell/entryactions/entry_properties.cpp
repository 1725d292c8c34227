/*
 * Collects what a properties view of a file entry shows: text lines, headers, warnings, encryption
 * details and a thumbnail path. gatherEntryProperties fills one EntryProperties step by step; the
 * object's head comes before the encryption details, because these take the object size from it.
 * Some failures become part of the result, such as a missing object or a footer that cannot be
 * opened, while others leave as exceptions. describeEntryPropertiesFailure turns such an exception
 * into toast and log text.
 */
#include "shell/entryactions/entry_properties.h"

#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_names.h"
#include "browser/entries/entry_paths.h"
#include "core/network/client_identity.h"
#include "crypto/content_cipher_stream.h"
#include "crypto/content_format.h"
#include "crypto/crypto_error.h"
#include "crypto/encryption_config.h"
#include "profiles/profile_encryption.h"
#include "s3/replies/s3_errors.h"
#include "s3/requests/s3_client.h"
#include "shell/format_byte_size.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace halvane {

// The locale is fixed, so day and month names are English on every system, while the time is shown
// in the local zone.
QString formatEntryDate(const QDateTime &time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toLocalTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
}

namespace {

const QChar kNoBreakSpace(0x00A0);

// A key that is present but empty counts as no password.
bool hasEncryptionPassword(const StorageProfile &profile)
{
    return profile.encryptionKey.has_value() && !profile.encryptionKey->isEmpty();
}

// The data may arrive in several pieces, which are joined here. A reply longer than asked is cut
// to length; a shorter one is returned short, so the caller must not count on the full size.
QByteArray readRange(
    const S3Client &client, const StorageProfile &profile, const QString &key, qint64 start, qint64 length)
{
    QByteArray bytes;
    client.getObjectRange(profile.bucketName, key, start, length, [&](const char *data, qsizetype size) {
        bytes.append(data, size);
        return true;
    });
    return bytes.left(length);
}

// With a password the stored size includes the encryption overhead, hence "Raw size". The readable
// form is added from 1000 bytes on: 999 gives "Size: 999B", while 1500 gives "Size: 1500B"
// followed by the formatted size in brackets.
QString sizeLine(const StorageProfile &profile, qint64 size)
{
    QString line = (hasEncryptionPassword(profile) ? QStringLiteral("Raw size") : QStringLiteral("Size"))
        + QStringLiteral(": ") + QString::number(size) + QLatin1Char('B');
    if (size >= 1000)
        line += QStringLiteral(" (") + formatByteSize(size) + QLatin1Char(')');
    return line + QLatin1Char('\n');
}

// The head lines and the headers; a 404 leaves both out.
void appendHeadLines(EntryProperties &props, const StorageProfile &profile, const S3Client &client)
{
    const FileEntry &entry = *props.entry;
    // A head supplied by the caller is used as it is and saves the request.
    if (!props.head) {
        try {
            props.head = client.headObject(profile.bucketName, entry.id,
                { { QByteArrayLiteral("user-agent"), clientIdentityString().toUtf8() },
                    { QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-cache") } });
        } catch (const S3ResponseError &error) {
            // The head stays unset here, so appendEncryptionInfo falls back on the size from the
            // listing. Other statuses go on to the caller.
            if (error.status() == 404)
                return;
            throw;
        }
    }
    const S3ObjectStat &head = *props.head;
    QString text = QStringLiteral("ETag: ") + head.etag.value_or(QString()) + QLatin1Char('\n');
    text += sizeLine(profile, head.size);
    text += QStringLiteral("Uploaded:") + kNoBreakSpace + formatEntryDate(head.lastModified)
        + QLatin1Char('\n');
    QString headers;
    for (const auto &[name, value] : head.metadata) {
        if (name.toLower() == "x-amz-meta-mtime") {
            bool ok = false;
            // The value is in seconds and may have a fraction: 1700000000.25 becomes 1700000000250
            // milliseconds. A value that parses is shown as "Modified:" and left out of the
            // headers; one that does not parse is listed there like the other metadata.
            const double seconds = QString::fromLatin1(value).toDouble(&ok);
            if (ok) {
                const QDateTime modified
                    = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), Qt::UTC);
                text += QStringLiteral("Modified:") + kNoBreakSpace + kNoBreakSpace
                    + formatEntryDate(modified) + QLatin1Char('\n');
                continue;
            }
        }
        headers
            += QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value) + QLatin1Char('\n');
    }
    props.propertiesText += text;
    props.headersText = headers;
}

// Reads the object's header (and, in V2, its footer) and describes them.
void appendEncryptionInfo(EntryProperties &props, const StorageProfile &profile, const S3Client &client)
{
    const FileEntry &entry = *props.entry;
    const qint64 objectSize = props.head ? props.head->size : entry.file_size.value_or(0);
    // Too short even for a V1 header, so nothing is read. Clearing openDialog leaves the warning
    // as the result.
    if (objectSize < contentHeaderSizeV1) {
        props.warnings.append(QStringLiteral("Object is too short to be encrypted"));
        props.openDialog = false;
        return;
    }
    // An object that is shorter than a V2 header is asked only for a V1 header, so the range never
    // reaches past the size known here.
    const qint64 readSize = objectSize < contentHeaderSizeV2 ? contentHeaderSizeV1 : contentHeaderSizeV2;
    const QByteArray header = readRange(client, profile, entry.id, 0, readSize);
    const ContentFormat format = detectContentFormat(header);
    // Unlike the case of a too short object, openDialog is left as it was, so the lines gathered
    // so far can still be shown next to the warning.
    if (format == ContentFormat::Plain) {
        props.warnings.append(QStringLiteral("Object content isn't encrypted"));
        return;
    }
    const bool isV2 = format == ContentFormat::V2;
    // The size follows from the object's own format: a V2 object in a profile whose V2 setting
    // is off now still has its footer.
    const qint64 plainSize = plainSizeFromEncrypted(objectSize, isV2);
    QString text
        = QStringLiteral("\n\nCipher version: ") + (isV2 ? QStringLiteral("V2") : QStringLiteral("V1"));
    text += QStringLiteral("\nFilesize: ") + QString::number(plainSize) + QLatin1Char('B');
    // The nonce follows directly after the magic bytes, and its length depends on the version.
    text += QStringLiteral("\nNonce: ")
        + QString::fromLatin1(header.mid(kMagicSize, isV2 ? kNonceSizeV2 : kNonceSizeV1).toBase64());
    if (isV2) {
        // A CryptoError costs only the hash line; version, size and nonce are kept. An error of
        // the footer request is not caught here and ends the function before any of this text is
        // added.
        try {
            const auto config = encryptionConfigOf(profile);
            if (!config)
                throw CryptoError(CryptoError::Kind::State, QStringLiteral("No data key"));
            ContentCipherStream stream = ContentCipherStream::forReading(header, dataKeyOf(*config));
            // No content was read through this stream, so its counter is set to the number of
            // chunks, rounded up, as the footer comes after them. One byte gives 1, a full chunk
            // gives 1, one byte more gives 2, and empty content gives 0.
            stream.setChunkCounter(quint64((plainSize + kChunkPlainSize - 1) / kChunkPlainSize));
            QByteArray footer = readRange(client, profile, entry.id, objectSize - kFooterSize, kFooterSize);
            // Taken before the byte is overwritten below, because it later chooses between the
            // "MD5" and "Unknown hash" labels. An empty footer gives 0.
            const unsigned char kind = footer.isEmpty() ? 0 : static_cast<unsigned char>(footer[0]);
            // The seal is the same whatever digest the first byte names.
            if (!footer.isEmpty())
                footer[0] = char(kFooterHashMd5);
            const QByteArray digest = stream.openContentFooter(footer);
            text += (kind == kFooterHashMd5 ? QStringLiteral("\nMD5: ") : QStringLiteral("\nUnknown hash: "))
                + QString::fromLatin1(digest.toHex()) + QLatin1Char('\n');
        } catch (const CryptoError &) {
            text += QStringLiteral("\nHash error: Invalid encryption key, can't unwrap CEK.");
        }
    }
    props.propertiesText += text;
    props.hasEncryptionInfo = true;
}

} // namespace

EntryProperties gatherEntryProperties(const StorageProfile &profile, const FileEntryPtr &entry,
    const S3Client *client, std::optional<S3ObjectStat> head, bool withEncryptionInfo)
{
    EntryProperties props;
    props.entry = entry;
    props.head = std::move(head);
    props.isFolder = entry->isFolder();
    props.isImage = entry->type == QLatin1String("image");
    props.title = (props.isFolder ? QStringLiteral("Folder") : QStringLiteral("File")) + QStringLiteral(": ")
        + entry->displayName();
    // Without a separate filePath the id is the path, and the name then does not count as
    // encrypted.
    const QString path = entry->filePath.value_or(entry->id);
    props.nameEncrypted = entry->id != path;
    const bool rclone = profile.rcloneRemoteName.has_value() && !profile.rcloneRemoteName->isEmpty();
    props.offersEncryptionInfo = !props.isFolder && hasEncryptionPassword(profile);

    const EntryNameDecoder names(profile);
    if (const FileEntryPtr parent = parentFolderEntry(*entry, &names))
        props.propertiesText
            += QStringLiteral("Folder: ") + parent->filePath.value_or(parent->id) + QLatin1Char('\n');
    if (props.nameEncrypted)
        props.propertiesText += QStringLiteral("Encrypted path: ") + entry->id + QLatin1Char('\n');
    // Folders and rclone profiles get no head request. Without a client, only what follows from
    // the entry and the profile is filled in.
    if (!props.isFolder && !rclone && client)
        appendHeadLines(props, profile, *client);
    if (withEncryptionInfo && client)
        appendEncryptionInfo(props, profile, *client);
    const EntryPropertiesMedia &media = entryPropertiesMedia();
    // Both hooks must be set. The extension comes from the display name, since the id may be an
    // encrypted name without a usable one.
    if (media.canMakeThumbnail && media.remoteThumbnailKey
        && media.canMakeThumbnail(lowerExtension(entry->displayName()))) {
        props.thumbnailPath = media.remoteThumbnailKey(*entry, rclone);
        props.propertiesText += QStringLiteral("\n\nThumbnail path: ") + *props.thumbnailPath;
    }
    return props;
}

// One instance for the whole process, created on first use. The reference is writable so that the
// hooks can be installed; until both are set, no thumbnail path is reported.
EntryPropertiesMedia &entryPropertiesMedia()
{
    static EntryPropertiesMedia media;
    return media;
}

// Rethrows the stored exception to sort it by type, so error must not be empty. Handlers are tried
// in order, which is why the specific types stand before std::exception.
EntryPropertiesFailure describeEntryPropertiesFailure(const std::exception_ptr &error, const QString &key)
{
    EntryPropertiesFailure failure;
    try {
        std::rethrow_exception(error);
    } catch (const S3ResponseError &s3) {
        // Status 416 means that the requested range lies outside the object, for example when the
        // listed size is larger than the object now is. It is reported as a warning toast and
        // logged only as info.
        if (s3.status() == 416) {
            failure.toastText = QStringLiteral("Object is shorter than minimum encryption length.");
            failure.warningToast = true;
            failure.logLine = failure.toastText;
            failure.level = EntryPropertiesFailure::Level::info;
        } else {
            failure.toastText = QStringLiteral("Show object info failed (key: ") + key
                + QStringLiteral(". Message: ") + s3.message() + QStringLiteral(", Status: ")
                + QString::number(s3.status()) + QStringLiteral(", Reason: ")
                + QString::fromUtf8(s3.response().reasonPhrase);
            failure.logLine = failure.toastText;
            failure.level = EntryPropertiesFailure::Level::warning;
        }
    } catch (const StorageOperationError &other) {
        failure.toastText = other.message();
    } catch (const CryptoError &crypto) {
        failure.toastText = crypto.message();
    } catch (const std::exception &other) {
        failure.toastText = QString::fromUtf8(other.what());
    } catch (...) {
        failure.toastText = QStringLiteral("Unknown error");
    }
    // The branches that set only the toast text get their log line here, with a prefix; their
    // level stays at its default.
    if (failure.logLine.isEmpty())
        failure.logLine = QStringLiteral("Show object info error: ") + failure.toastText;
    return failure;
}

} // namespace halvane
