/*
 * Keeps uploaded assets, album choices and backup settings in one SQLite file per profile, and
 * holds the store the process is using now. Reads and writes run as jobs on the store's
 * DatabaseWorker and answer through a QFuture; loadBackupSettingsRecord waits for that future
 * itself. Changes to uploaded assets are committed first and then announced to the listeners from
 * the same job. openUploadedAssetStore derives the name, opens the file and registers the store
 * under a process-wide mutex, and backupObjectStore throws until that has succeeded.
 */
#include "storage/object_store.h"

#include "storage/profile_database_dir.h"
#include "storage/sql_access.h"
#include "storage/storage_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace halvane {

namespace {

// schema() runs these in array order, so each index comes after its table. The column names are
// repeated as plain strings in the inserts and reads below, so a rename has to reach all of them.
const char *const kCreateStatements[] = {
    "CREATE TABLE UploadedAsset (objectId INTEGER PRIMARY KEY, assetId TEXT NOT NULL, "
    "hasLivePhotoVideoUploaded INTEGER, id TEXT NOT NULL, profileId TEXT)",
    "CREATE UNIQUE INDEX UploadedAsset_id ON UploadedAsset (id)",
    "CREATE INDEX UploadedAsset_profileId ON UploadedAsset (profileId)",
    "CREATE TABLE SelectableAlbum (objectId INTEGER PRIMARY KEY, albumId TEXT NOT NULL, backupStartDate "
    "INTEGER, "
    "id TEXT NOT NULL, lastBackup INTEGER, name TEXT NOT NULL, profileId TEXT, selection INTEGER NOT NULL)",
    "CREATE UNIQUE INDEX SelectableAlbum_id ON SelectableAlbum (id)",
    "CREATE TABLE BackupSettings (objectId INTEGER PRIMARY KEY, backgroundBackup INTEGER NOT NULL, "
    "backupRequireBatteryNotLow INTEGER NOT NULL, backupRequireCharging INTEGER NOT NULL, "
    "backupRequireWifi INTEGER NOT NULL, isAutoBackup INTEGER NOT NULL, profileId TEXT)",
};

// Qt writes a null QString as NULL; required texts are stored empty instead.
QString requiredText(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// No value becomes an invalid QVariant, which Qt binds as NULL, and textOrNone turns that back
// into none. An empty but non-null text stays a present, empty text.
QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Stored as milliseconds since the start of 1970 in UTC, so 1500 means 1.5 seconds after it. The
// row keeps the instant but not the time zone; timeOrNone gives the same instant in local time.
QVariant optionalTime(const std::optional<QDateTime> &value)
{
    return value ? QVariant(value->toMSecsSinceEpoch()) : QVariant();
}

std::optional<QString> textOrNone(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> timeOrNone(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong()).toLocalTime();
}

// A column absent from the row reads as an invalid QVariant, so texts turn out empty, times none
// and the selection position 0.
SelectableAlbum albumFromRow(const QVariantMap &row)
{
    SelectableAlbum album;
    album.albumId = row.value(QStringLiteral("albumId")).toString();
    album.backupStartDate = timeOrNone(row.value(QStringLiteral("backupStartDate")));
    album.lastBackup = timeOrNone(row.value(QStringLiteral("lastBackup")));
    album.name = row.value(QStringLiteral("name")).toString();
    album.profileId = textOrNone(row.value(QStringLiteral("profileId")));
    album.selection = backupSelectionFromPosition(row.value(QStringLiteral("selection")).toLongLong());
    return album;
}

} // namespace

// Shared by pointer so that a job can capture the listeners instead of the ObjectStore, which may
// be gone by the time the job runs. The mutex guards both lastId and byId.
struct ObjectStoreListeners
{
    QMutex mutex;
    int lastId = 0;
    QHash<int, std::function<void()>> byId;

    void notify();
};

namespace {

// While a store is open, backup is the same object as the single entry in byName. Both are changed
// together under the mutex and must stay in step.
struct OpenStores
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<ObjectStore>> byName;
    std::shared_ptr<ObjectStore> backup;
};

OpenStores &openStores()
{
    // Allocated once and not deleted, so the cleanup finds a valid object whatever the order of
    // static destruction. The cleanup runs when the QCoreApplication is destroyed and drops only
    // the references held here; a store lives on while a caller keeps its pointer.
    static OpenStores *stores = [] {
        auto *created = new OpenStores;
        // Close the files while Qt is still there, not in static destruction.
        qAddPostRoutine([] {
            QMutexLocker lock(&openStores().mutex);
            openStores().byName.clear();
            openStores().backup.reset();
        });
        return created;
    }();
    return *stores;
}

} // namespace

DatabaseSchema ObjectStore::schema()
{
    DatabaseSchema schema;
    schema.version = kVersion;
    schema.create = [](QSqlDatabase &db) {
        for (const char *statement : kCreateStatements)
            execSql(db, QString::fromLatin1(statement));
    };
    return schema;
}

// Refusing separators keeps the folder directly below supportDir, and refusing a leading dot rules
// out "." and "..".
std::shared_ptr<ObjectStore> ObjectStore::open(const QString &supportDir, const QString &name)
{
    // The name becomes a folder: only what objectStoreNameForProfile can give is accepted.
    if (name.isEmpty() || name.startsWith(QLatin1Char('_')) || name.startsWith(QLatin1Char('.'))
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        throw StorageError(QStringLiteral("Not a usable object store name: ") + name);
    // The name serves twice, as folder and as file: "/data" and "-8=" give "/data/-8=/-8=.sqlite".
    const QString dir = profileDatabaseDir(supportDir, name);
    return std::make_shared<ObjectStore>(
        name, openDatabase(dir + QLatin1Char('/') + name + QStringLiteral(".sqlite"), schema()));
}

ObjectStore::ObjectStore(QString name, std::shared_ptr<DatabaseWorker> worker)
    : m_name(std::move(name))
    , m_worker(std::move(worker))
    , m_listeners(std::make_shared<ObjectStoreListeners>())
{ }

// Ids count up from 1. The same function added twice gets two ids and is called twice per change.
int ObjectStore::addUploadedAssetsListener(std::function<void()> listener)
{
    QMutexLocker lock(&m_listeners->mutex);
    const int id = ++m_listeners->lastId;
    m_listeners->byId.insert(id, std::move(listener));
    return id;
}

// An unknown id is ignored. A notify that has already copied the list can still call the listener
// after this returns, so whatever the listener captures must outlive that call.
void ObjectStore::removeUploadedAssetsListener(int id)
{
    QMutexLocker lock(&m_listeners->mutex);
    m_listeners->byId.remove(id);
}

// Works on a copy with the mutex released, so a listener may add or remove listeners without
// locking itself out. The calls come in QHash order, not in the order of registration.
void ObjectStoreListeners::notify()
{
    QList<std::function<void()>> listeners;
    {
        QMutexLocker lock(&mutex);
        listeners = byId.values();
    }
    for (const auto &listener : listeners)
        listener();
}

QFuture<qint64> ObjectStore::countUploadedAssets()
{
    return m_worker->run([](QSqlDatabase &db) {
        const QList<QVariantMap> rows
            = selectRows(db, QStringLiteral("SELECT COUNT(*) AS n FROM UploadedAsset"));
        return rows.isEmpty() ? qint64(0) : rows.first().value(QStringLiteral("n")).toLongLong();
    });
}

// Listeners are told even if the table was already empty, whereas saveUploadedAssets stays silent
// for an empty set.
QFuture<void> ObjectStore::clearUploadedAssets()
{
    return m_worker->run([listeners = m_listeners](QSqlDatabase &db) {
        SqlTransaction transaction(db);
        deleteRows(db, QStringLiteral("UploadedAsset"), QStringLiteral("1 = 1"), {});
        transaction.commit();
        listeners->notify();
    });
}

QFuture<QList<UploadedAsset>> ObjectStore::uploadedAssets()
{
    return m_worker->run([](QSqlDatabase &db) {
        QList<UploadedAsset> assets;
        for (const QVariantMap &row :
            selectRows(db, QStringLiteral("SELECT * FROM UploadedAsset ORDER BY objectId"))) {
            UploadedAsset asset;
            asset.assetId = row.value(QStringLiteral("assetId")).toString();
            const QVariant live = row.value(QStringLiteral("hasLivePhotoVideoUploaded"));
            // NULL leaves the field as UploadedAsset sets it up instead of forcing it to false.
            if (!live.isNull())
                asset.hasLivePhotoVideoUploaded = live.toInt() != 0;
            asset.profileId = textOrNone(row.value(QStringLiteral("profileId")));
            assets.append(asset);
        }
        return assets;
    });
}

QFuture<QSet<QString>> ObjectStore::uploadedAssetIds()
{
    return m_worker->run([](QSqlDatabase &db) {
        QSet<QString> ids;
        for (const QVariantMap &row : selectRows(db, QStringLiteral("SELECT assetId FROM UploadedAsset")))
            ids.insert(row.value(QStringLiteral("assetId")).toString());
        return ids;
    });
}

// Each row is written with NULL for hasLivePhotoVideoUploaded and profileId, so saving a known
// asset again drops the values it had there. The identities follow the iteration order of the set,
// which is unspecified; don't pair them with ids by position.
QFuture<QList<qint64>> ObjectStore::saveUploadedAssets(const QSet<QString> &assetIds)
{
    return m_worker->run([assetIds, listeners = m_listeners](QSqlDatabase &db) {
        QList<qint64> identities;
        SqlTransaction transaction(db);
        for (const QString &assetId : assetIds) {
            UploadedAsset asset;
            asset.assetId = assetId;
            insertRow(db, QStringLiteral("UploadedAsset"),
                {
                    { QStringLiteral("objectId"), asset.objectId() },
                    { QStringLiteral("assetId"), requiredText(asset.assetId) },
                    { QStringLiteral("hasLivePhotoVideoUploaded"), QVariant() },
                    { QStringLiteral("id"), requiredText(asset.id()) },
                    { QStringLiteral("profileId"), QVariant() },
                },
                ConflictAlgorithm::Replace);
            identities.append(asset.objectId());
        }
        transaction.commit();
        // Announced after the commit, so a listener that reads the table finds the new rows.
        if (!identities.isEmpty())
            listeners->notify();
        return identities;
    });
}

QFuture<QList<SelectableAlbum>> ObjectStore::selectableAlbumsBySelection(BackupSelection selection)
{
    return m_worker->run([selection](QSqlDatabase &db) {
        QList<SelectableAlbum> albums;
        for (const QVariantMap &row :
            selectRows(db, QStringLiteral("SELECT * FROM SelectableAlbum ORDER BY objectId"))) {
            SelectableAlbum album = albumFromRow(row);
            // Compared after reading, so that unknown stored values count as none.
            if (album.selection == selection)
                albums.append(album);
        }
        return albums;
    });
}

// Writes the whole album: a field left unset overwrites the stored one with NULL or empty text. To
// change one field, start from the stored album.
QFuture<qint64> ObjectStore::putBackupRecord(const SelectableAlbum &album)
{
    return m_worker->run([album](QSqlDatabase &db) {
        SqlTransaction transaction(db);
        insertRow(db, QStringLiteral("SelectableAlbum"),
            {
                { QStringLiteral("objectId"), album.objectId() },
                { QStringLiteral("albumId"), requiredText(album.albumId) },
                { QStringLiteral("backupStartDate"), optionalTime(album.backupStartDate) },
                { QStringLiteral("id"), requiredText(album.id()) },
                { QStringLiteral("lastBackup"), optionalTime(album.lastBackup) },
                { QStringLiteral("name"), requiredText(album.name) },
                { QStringLiteral("profileId"), optionalText(album.profileId) },
                { QStringLiteral("selection"), backupSelectionPosition(album.selection) },
            },
            ConflictAlgorithm::Replace);
        transaction.commit();
        return album.objectId();
    });
}

// The fixed kObjectId keeps these settings in a single row, so each put replaces the one before
// it, whatever its profileId.
QFuture<qint64> ObjectStore::putBackupRecord(const BackupSettings &settings)
{
    return m_worker->run([settings](QSqlDatabase &db) {
        SqlTransaction transaction(db);
        insertRow(db, QStringLiteral("BackupSettings"),
            {
                { QStringLiteral("objectId"), BackupSettings::kObjectId },
                { QStringLiteral("backgroundBackup"), int(settings.backgroundBackup) },
                { QStringLiteral("backupRequireBatteryNotLow"), int(settings.backupRequireBatteryNotLow) },
                { QStringLiteral("backupRequireCharging"), int(settings.backupRequireCharging) },
                { QStringLiteral("backupRequireWifi"), int(settings.backupRequireWifi) },
                { QStringLiteral("isAutoBackup"), int(settings.isAutoBackup) },
                { QStringLiteral("profileId"), optionalText(settings.profileId) },
            },
            ConflictAlgorithm::Replace);
        transaction.commit();
        return BackupSettings::kObjectId;
    });
}

// The argument is compared with the id column, which putBackupRecord fills from album.id(), and
// not with the albumId column. As id is unique, at most one row goes.
QFuture<bool> ObjectStore::deleteAlbumById(const QString &albumId)
{
    return m_worker->run([albumId](QSqlDatabase &db) {
        SqlTransaction transaction(db);
        const int deleted
            = deleteRows(db, QStringLiteral("SelectableAlbum"), QStringLiteral("id = ?"), { albumId });
        transaction.commit();
        return deleted > 0;
    });
}

std::optional<BackupSettings> ObjectStore::loadBackupSettingsRecord()
{
    // None means that no row exists, which differs from settings that are all false. The return
    // type is spelled out because nullopt and settings would not deduce to one type. An exception
    // stored in the future is rethrown by result().
    return m_worker
        ->run([](QSqlDatabase &db) -> std::optional<BackupSettings> {
            const QList<QVariantMap> rows
                = selectRows(db, QStringLiteral("SELECT * FROM BackupSettings WHERE objectId = ?"),
                    { BackupSettings::kObjectId });
            if (rows.isEmpty())
                return std::nullopt;
            const QVariantMap &row = rows.first();
            BackupSettings settings;
            settings.backgroundBackup = row.value(QStringLiteral("backgroundBackup")).toInt() != 0;
            settings.backupRequireBatteryNotLow
                = row.value(QStringLiteral("backupRequireBatteryNotLow")).toInt() != 0;
            settings.backupRequireCharging = row.value(QStringLiteral("backupRequireCharging")).toInt() != 0;
            settings.backupRequireWifi = row.value(QStringLiteral("backupRequireWifi")).toInt() != 0;
            settings.isAutoBackup = row.value(QStringLiteral("isAutoBackup")).toInt() != 0;
            settings.profileId = textOrNone(row.value(QStringLiteral("profileId")));
            return settings;
        })
        .result();
}

QString objectStoreNameForProfile(const QString &profileIdWithoutEncryptionKey)
{
    QByteArray base64 = profileIdWithoutEncryptionKey.toLatin1();
    // Maps the URL alphabet to the standard one, because the strict decoding below accepts just
    // one alphabet. Standard text passes unchanged.
    base64.replace('-', '+').replace('_', '/');
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw StorageError(QStringLiteral("The profile id is not base64 text"));
    // Encoding the bytes again gives one spelling for both alphabets. Sixteen characters cover the
    // first 12 bytes, so later bytes don't affect the name. Underscores go after the cut, so the
    // name can be shorter: "_-8=" decodes to the bytes FF EF, is written as "_-8=" again and ends
    // as "-8=". For "____" nothing is left and the call throws.
    QString name = QString::fromLatin1(decoded.decoded.toBase64(QByteArray::Base64UrlEncoding)).left(16);
    while (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    if (name.isEmpty())
        throw StorageError(QStringLiteral("The profile id gives no object store name"));
    return name;
}

std::shared_ptr<ObjectStore> openUploadedAssetStore(
    const QString &supportDir, const QString &profileIdWithoutEncryptionKey)
{
    // Worked out before the old store is let go, so a bad profile id throws with the current store
    // still registered.
    const QString name = objectStoreNameForProfile(profileIdWithoutEncryptionKey);
    OpenStores &stores = openStores();
    QMutexLocker lock(&stores.mutex);
    // Both references go before the new file is opened, even for the same name. If opening throws,
    // no store is registered, and backupObjectStore throws until a later call succeeds.
    stores.byName.clear();
    stores.backup.reset();
    auto store = ObjectStore::open(supportDir, name);
    // Waits with the mutex held, so lookups from other threads block until the new store is
    // registered instead of finding none.
    store->worker()->opened().waitForFinished();
    stores.byName.insert(name, store);
    stores.backup = store;
    return store;
}

// Expects a name made by objectStoreNameForProfile, not a profile id. The result shares ownership,
// so holding it keeps the store alive after another one is opened.
std::shared_ptr<ObjectStore> objectStoreByName(const QString &name)
{
    OpenStores &stores = openStores();
    QMutexLocker lock(&stores.mutex);
    return stores.byName.value(name);
}

std::shared_ptr<ObjectStore> backupObjectStore()
{
    OpenStores &stores = openStores();
    QMutexLocker lock(&stores.mutex);
    if (!stores.backup)
        throw StorageError(QStringLiteral("The backup store is not open"));
    return stores.backup;
}

} // namespace halvane
