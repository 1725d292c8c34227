#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace halvane {

// Column names and values in the order they are written; a null QVariant writes NULL.
using SqlRow = QList<QPair<QString, QVariant>>;

enum class ConflictAlgorithm { Abort, Ignore, Replace };

// Every statement binds its values; only identifiers from our own code are part of the text,
// and those are checked.
QSqlQuery execSql(QSqlDatabase &db, const QString &sql, const QVariantList &args = {});
QList<QVariantMap> selectRows(QSqlDatabase &db, const QString &sql, const QVariantList &args = {});
// The first column of the first row; throws StorageError when the statement gives no row.
QVariant selectValue(QSqlDatabase &db, const QString &sql, const QVariantList &args = {});

void insertRow(QSqlDatabase &db, const QString &table, const SqlRow &row,
    ConflictAlgorithm conflict = ConflictAlgorithm::Abort);
// "INSERT [OR …] INTO table (a, b) VALUES (?, ?)" for the row's columns.
QString insertStatement(const QString &table, const SqlRow &row, ConflictAlgorithm conflict);

// "UPDATE table SET a = ?, b = NULL WHERE …": the non-null values then whereArgs are bound.
// Throws StorageError "Empty values" for an empty row. Gives the number of rows changed.
int updateRows(QSqlDatabase &db, const QString &table, const SqlRow &values, const QString &where,
    const QVariantList &whereArgs);
QString updateStatement(const QString &table, const SqlRow &values, const QString &where);
int deleteRows(
    QSqlDatabase &db, const QString &table, const QString &where = {}, const QVariantList &args = {});

// Makes a text match itself in "LIKE ? ESCAPE '\'": '%', '_' and '\' get a backslash.
QString escapeLikePattern(const QString &text);

bool isSqlIdentifier(const QString &name);

// Rolls back unless committed.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase &db);
    ~SqlTransaction();
    void commit();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

private:
    QSqlDatabase &m_db;
    bool m_open = false;
};

} // namespace halvane
