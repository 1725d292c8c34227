/*
 * Holds the loading state of one key's versions, together with the route and text helpers of that
 * screen. load() marks the state as loading, decrypts the name and calls the lister on a worker
 * thread, then stores the outcome back on the UI thread. It emits changed at both ends, so a
 * listener only has to read the getters again.
 */
#include "shell/entryactions/versions_state.h"

#include "browser/entries/entry_names.h"
#include "browser/entries/entry_paths.h"
#include "browser/operations/storage_operations.h"
#include "core/util/when_finished.h"
#include "crypto/encodings.h"
#include "s3/replies/storage_operation_error.h"
#include "shell/entryactions/entry_properties.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

QString versionsRouteFor(const QString &key)
{
    // Base64 keeps the key's slashes from splitting the route: "a/b" becomes "/versions/YS9i".
    return QStringLiteral("/versions/") + base64UrlEncode(key.toUtf8());
}

std::optional<QString> versionsKeyFromRouteId(const QString &id)
{
    // Without the abort flag Qt skips invalid characters and would return some other key for a
    // damaged id.
    const auto decoded = QByteArray::fromBase64Encoding(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // An empty id decodes without error to an empty key, so it is refused separately.
    if (!decoded || id.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*decoded);
}

namespace {

QString unquoted(QString text)
{
    // The length check keeps a lone quote as it is, since that one character would match as both
    // start and end.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

QString versionTileTitle(const ObjectVersionInfo &version)
{
    return formatEntryDate(version.lastModified);
}

// A missing size reads as 0 and a missing or empty eTag is left out: version v1 with neither gives
// "Size: 0B \nVersion ID: v1".
QString versionTileSubtitle(const ObjectVersionInfo &version)
{
    if (version.isDeleteMarker)
        return QStringLiteral("Entry deleted");
    QString text
        = QStringLiteral("Size: ") + QString::number(version.size.value_or(0)) + QStringLiteral("B ");
    if (version.etag && !version.etag->isEmpty())
        text += QStringLiteral("\u00B7 eTag: ") + unquoted(*version.etag);
    return text + QStringLiteral("\nVersion ID: ") + unquoted(version.versionId);
}

// Each prefix is removed once, in this order: "MinioError: Exception: x" becomes "x", but
// "Exception: MinioError: x" keeps "MinioError: x".
QString cleanVersionsErrorText(QString text)
{
    if (text.startsWith(QLatin1String("MinioError: ")))
        text.remove(0, 12);
    if (text.startsWith(QLatin1String("Exception: ")))
        text.remove(0, 11);
    return text;
}

VersionsState::VersionsState(QString key, StorageProfile profile, Lister lister, QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_profile(std::move(profile))
    , m_lister(std::move(lister))
{ }

VersionsState::Lister VersionsState::listerOf(std::shared_ptr<StorageOperations> operations)
{
    return [operations](const StorageProfile &profile, const QString &key) {
        return operations->listVersionsOfKey(profile, key, false);
    };
}

// The future completes on failure too, so callers have to look at lastError(). A failed load
// leaves the earlier name and versions in place.
QFuture<void> VersionsState::load()
{
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    struct Loaded
    {
        QString name;
        QList<ObjectVersionInfo> versions;
        std::optional<QString> error;
    };
    // The worker gets copies of the lister, profile and key and never touches the object's
    // members.
    whenFinished(QtConcurrent::run([lister = m_lister, profile = m_profile, key = m_key] {
        Loaded loaded;
        try {
            // Decrypting the name may derive keys: not on the UI thread.
            loaded.name = posixBasename(decryptPathForProfile(key, profile));
            loaded.versions = lister(profile, key);
        } catch (const StorageOperationError &error) {
            loaded.error = error.message();
        } catch (const std::exception &error) {
            loaded.error = QString::fromUtf8(error.what());
        }
        return loaded;
    }),
        this, [this, promise](const Loaded &loaded) {
            if (loaded.error) {
                m_error = DisplayError(cleanVersionsErrorText(*loaded.error));
            } else {
                m_displayName = loaded.name;
                m_versions = loaded.versions;
            }
            // Cleared before changed is emitted, because listeners read isLoading() in their
            // handler; the promise finishes last, when they have already run.
            m_loading = false;
            Q_EMIT changed();
            promise->finish();
        });
    return promise->future();
}

} // namespace halvane
