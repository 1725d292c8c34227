/*
 * Builds a DatabaseSchema whose create step runs the caller's statement.
 */
#include "storage/entries_table_schema.h"

#include "storage/sql_access.h"

namespace halvane {

DatabaseSchema entriesTableSchema(int version, const char *createStatement)
{
    DatabaseSchema schema;
    schema.version = version;
    // The lambda keeps only the pointer, so the statement's text must outlive the schema.
    schema.create
        = [createStatement](QSqlDatabase &db) { execSql(db, QString::fromLatin1(createStatement)); };
    schema.upgrade = [](QSqlDatabase &db, int oldVersion, int newVersion) {
        if (oldVersion == 1 && newVersion == 2)
            execSql(db, QStringLiteral("ALTER TABLE entries ADD etag text"));
    };
    return schema;
}

} // namespace halvane
