/*
 * Stores sync tasks and media backup tasks in two SQLite files whose tables share one key, the
 * pair of source and destination remote. One class serves both: factory functions open a file, and
 * the methods then work on the table name they were given. Reads and writes are queued on the
 * database worker and answered with a future. The methods that mark a task or switch it on or off
 * take the time from a replaceable clock and also set updated_at.
 */
#include "storage/sync_settings_table.h"

#include "storage/profile_database_dir.h"
#include "storage/storage_error.h"

namespace halvane {

namespace {

// The pair is the primary key of both tables, so this matches at most one row. The marks are bound
// by position: source first, then destination.
const char kPairClause[] = "sourceRemote = ? and dstRemote = ?";

// The full current layout. A column added here also needs an ALTER step in syncSchema(), or files
// made earlier will lack it.
const char kSyncCreate[] = "create table if not exists sync_settings (\n"
                           "  sourceRemote TEXT NOT NULL,\n"
                           "  sourceAccountType TEXT NULL,\n"
                           "  dstRemote TEXT NOT NULL,\n"
                           "  dstAccountType TEXT NULL,\n"
                           "  \"mode\" text NOT NULL,\n"
                           "  \"lastExecuted\" text,\n"
                           "  \"lastSynced\" text,\n"
                           "  syncEverySeconds integer null,\n"
                           "  bisyncMaxDelete integer null,\n"
                           "  \"enabled\" INTEGER NOT NULL DEFAULT 1,\n"
                           "  conflict tinyint unsigned,\n"
                           "  error text,\n"
                           "  failureCount integer null,\n"
                           "  fileFilter text null,\n"
                           "  fileWatcher integer null,\n"
                           "  onlyWifi integer null,\n"
                           "  onlyWhileCharging integer null,\n"
                           "  onlyBatteryNotLow integer null,\n"
                           "  created_at text,\n"
                           "  updated_at text,\n"
                           "  PRIMARY KEY (sourceRemote, dstRemote)\n"
                           ")\n";

// Unlike sync_settings, this has no bisyncMaxDelete, conflict, fileFilter or fileWatcher; a row
// that names one of them fails to insert.
const char kMediaBackupCreate[] = "create table if not exists media_backup (\n"
                                  "  sourceRemote TEXT NOT NULL,\n"
                                  "  sourceAccountType TEXT NULL,\n"
                                  "  dstRemote TEXT NOT NULL,\n"
                                  "  dstAccountType TEXT NULL,\n"
                                  "  \"mode\" text NOT NULL,\n"
                                  "  \"lastExecuted\" text,\n"
                                  "  \"lastSynced\" text,\n"
                                  "  syncEverySeconds integer null,\n"
                                  "  \"enabled\" INTEGER NOT NULL DEFAULT 1,\n"
                                  "  error text,\n"
                                  "  failureCount integer null,\n"
                                  "  onlyWifi integer null,\n"
                                  "  onlyWhileCharging integer null,\n"
                                  "  onlyBatteryNotLow integer null,\n"
                                  "  created_at text,\n"
                                  "  updated_at text,\n"
                                  "  PRIMARY KEY (sourceRemote, dstRemote)\n"
                                  ")\n";

void alter(QSqlDatabase &db, const char *clause)
{
    execSql(db, QStringLiteral("ALTER TABLE sync_settings ADD ") + QLatin1String(clause));
}

QString timeText(const QDateTime &time)
{
    // UTC in one fixed layout makes text order equal time order; 14:30 at UTC+2 is stored as 12:30
    // with a "Z".
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

const char *SyncSettingsTable::syncCreateStatement()
{
    return kSyncCreate;
}

const char *SyncSettingsTable::mediaBackupCreateStatement()
{
    return kMediaBackupCreate;
}

DatabaseSchema SyncSettingsTable::syncSchema()
{
    DatabaseSchema schema;
    schema.version = kSyncVersion;
    schema.create = [](QSqlDatabase &db) { execSql(db, QString::fromLatin1(kSyncCreate)); };
    // The steps add up: each test covers the versions that lack its columns, so old = 5 adds
    // fileWatcher, the three "only" columns and the two account types, six in all. The new columns
    // are nullable, as SQLite refuses to add a NOT NULL column without a default, and existing
    // rows read NULL there.
    schema.upgrade = [](QSqlDatabase &db, int old, int) {
        if (old == 1)
            alter(db, "syncEverySeconds integer null");
        if (old <= 2)
            alter(db, "bisyncMaxDelete integer null");
        if (old <= 3) {
            alter(db, "lastExecuted\ttext");
            alter(db, "failureCount integer null");
        }
        if (old <= 4)
            alter(db, "fileFilter text null");
        if (old <= 5)
            alter(db, "fileWatcher\tinteger null");
        if (old <= 6) {
            alter(db, "onlyWifi integer null");
            alter(db, "onlyWhileCharging\tinteger null");
            alter(db, "onlyBatteryNotLow\tinteger null");
        }
        if (old <= 7) {
            alter(db, "sourceAccountType TEXT NULL");
            alter(db, "dstAccountType TEXT NULL");
        }
    };
    return schema;
}

DatabaseSchema SyncSettingsTable::mediaBackupSchema()
{
    DatabaseSchema schema;
    schema.version = kMediaBackupVersion;
    schema.create = [](QSqlDatabase &db) { execSql(db, QString::fromLatin1(kMediaBackupCreate)); };
    return schema;
}

std::shared_ptr<DatabaseWorker> SyncSettingsTable::syncSettingsDatabase(const QString &supportDir)
{
    // The folder must exist first: SQLite creates a missing file but not a missing folder.
    ensureSupportDir(supportDir);
    return openDatabase(supportDir + QLatin1Char('/') + QLatin1String(kSyncFileName), syncSchema());
}

std::shared_ptr<DatabaseWorker> SyncSettingsTable::mediaBackupDatabase(const QString &supportDir)
{
    ensureSupportDir(supportDir);
    return openDatabase(
        supportDir + QLatin1Char('/') + QLatin1String(kMediaBackupFileName), mediaBackupSchema());
}

SyncSettingsTable SyncSettingsTable::syncTasks(const QString &supportDir)
{
    return SyncSettingsTable(syncSettingsDatabase(supportDir), QString::fromLatin1(kSyncTable));
}

SyncSettingsTable SyncSettingsTable::mediaBackupTasks(const QString &supportDir)
{
    return SyncSettingsTable(mediaBackupDatabase(supportDir), QString::fromLatin1(kMediaBackupTable));
}

SyncSettingsTable::SyncSettingsTable(std::shared_ptr<DatabaseWorker> worker, QString table)
    : m_worker(std::move(worker))
    , m_table(std::move(table))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // querySyncTasks() and findEnabledSyncTask() put the table name straight into their SQL, so it
    // is checked once here.
    if (!isSqlIdentifier(m_table))
        throw StorageError(QStringLiteral("Not a table name: ") + m_table);
}

void SyncSettingsTable::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QFuture<void> SyncSettingsTable::insertSyncTask(const SqlRow &row)
{
    // Replace deletes a row with the same pair and inserts this one, so columns left out of the
    // row lose their old value: enabled, for one, returns to 1.
    return m_worker->run(
        [table = m_table, row](QSqlDatabase &db) { insertRow(db, table, row, ConflictAlgorithm::Replace); });
}

QFuture<void> SyncSettingsTable::updatePair(
    const QString &source, const QString &destination, const SqlRow &values)
{
    // The lambda copies the table name and not this, so the job may outlive the SyncSettingsTable.
    // A pair without a row changes nothing and is not reported, as the row count is dropped.
    return m_worker->run([table = m_table, source, destination, values](QSqlDatabase &db) {
        updateRows(db, table, values, QString::fromLatin1(kPairClause), { source, destination });
    });
}

// The old pair finds the row, and the values may hold a new pair. Moving onto a pair that already
// exists breaks the primary key and fails. updated_at changes only if the caller includes it.
QFuture<void> SyncSettingsTable::updateSyncTask(
    const QString &oldSource, const QString &oldDestination, const SqlRow &row)
{
    return updatePair(oldSource, oldDestination, row);
}

QFuture<QDateTime> SyncSettingsTable::markSyncTaskExecuted(const QString &source, const QString &destination)
{
    // One reading of the clock, taken when the method is called and not when the job runs, serves
    // both columns and the result. The result is given even when no row matched.
    const QDateTime now = m_clock();
    const SqlRow values { { QStringLiteral("lastExecuted"), timeText(now) },
        { QStringLiteral("updated_at"), timeText(now) } };
    return m_worker->run([table = m_table, source, destination, values, now](QSqlDatabase &db) {
        updateRows(db, table, values, QString::fromLatin1(kPairClause), { source, destination });
        return now;
    });
}

// Leaves error and failureCount as they are; markSyncTaskFailed() with nullopt for both sets them
// to NULL.
QFuture<void> SyncSettingsTable::markSyncTaskSynced(const QString &source, const QString &destination)
{
    const QString now = timeText(m_clock());
    return updatePair(source, destination,
        { { QStringLiteral("lastSynced"), now }, { QStringLiteral("updated_at"), now } });
}

QFuture<void> SyncSettingsTable::markSyncTaskFailed(const QString &source, const QString &destination,
    const std::optional<QString> &error, std::optional<int> failureCount)
{
    // A nullopt overwrites the stored value with NULL instead of keeping it, so pass both values
    // each time.
    return updatePair(source, destination,
        {
            { QStringLiteral("error"), error ? QVariant(*error) : QVariant() },
            { QStringLiteral("failureCount"), failureCount ? QVariant(*failureCount) : QVariant() },
            { QStringLiteral("updated_at"), timeText(m_clock()) },
        });
}

QFuture<void> SyncSettingsTable::setSyncTaskEnabled(
    const QString &source, const QString &destination, bool enabled)
{
    return updatePair(source, destination,
        { { QStringLiteral("enabled"), enabled ? 1 : 0 },
            { QStringLiteral("updated_at"), timeText(m_clock()) } });
}

QFuture<void> SyncSettingsTable::deleteSyncTask(const QString &source, const QString &destination)
{
    return m_worker->run([table = m_table, source, destination](QSqlDatabase &db) {
        deleteRows(db, table, QString::fromLatin1(kPairClause), { source, destination });
    });
}

QFuture<QList<QVariantMap>> SyncSettingsTable::querySyncTasks(std::optional<bool> enabled)
{
    return m_worker->run([table = m_table, enabled](QSqlDatabase &db) {
        // "1=1" lets the filter start with "and"; without a filter all rows come back.
        QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=1 ");
        QVariantList args;
        if (enabled) {
            sql += QStringLiteral(" and enabled = ?");
            // Bound as text, yet it matches: SQLite converts it to a number for the comparison
            // because the column is INTEGER.
            args.append(*enabled ? QStringLiteral("1") : QStringLiteral("0"));
        }
        return selectRows(db, sql, args);
    });
}

QFuture<std::optional<QVariantMap>> SyncSettingsTable::findEnabledSyncTask(
    const QString &source, const QString &destination)
{
    return m_worker->run(
        [table = m_table, source, destination](QSqlDatabase &db) -> std::optional<QVariantMap> {
            // A disabled task gives nullopt just like a missing one. The key allows at most one
            // row, so first() drops nothing.
            const QList<QVariantMap> rows = selectRows(db,
                QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ")
                    + QLatin1String(kPairClause) + QStringLiteral(" and enabled = ?"),
                { source, destination, QStringLiteral("1") });
            if (rows.isEmpty())
                return std::nullopt;
            return rows.first();
        });
}

} // namespace halvane
