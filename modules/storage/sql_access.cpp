/*
 * Builds and runs SQL statements on a Qt database connection and turns their failures into a
 * StorageError. The helpers that read, insert, update or delete go through one function that
 * prepares, binds by position and executes. Values are bound, while table and column names go into
 * the text after a check, since SQL cannot bind them. Conditions are placed in the text unchanged,
 * so they must come from the program, with a ? for each bound value. A scope object groups
 * statements into one transaction.
 */
#include "storage/sql_access.h"

#include "storage/storage_error.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace halvane {

namespace {

QString checkedIdentifier(const QString &name)
{
    if (!isSqlIdentifier(name))
        throw StorageError(QStringLiteral("Not a column or table name: ") + name);
    return name;
}

QVariant fromSql(const QVariant &value)
{
    // Keep NULL as a plain invalid variant, whatever type the driver tagged it with.
    return value.isNull() ? QVariant() : value;
}

} // namespace

QSqlQuery execSql(QSqlDatabase &db, const QString &sql, const QVariantList &args)
{
    QSqlQuery query(db);
    // Must be set before exec(). The rows can then be read only forward with next(), which is how
    // the functions here read them.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw StorageError(query.lastError().text() + QStringLiteral(" (in ") + sql + QStringLiteral(")"));
    for (const QVariant &arg : args)
        query.addBindValue(arg);
    if (!query.exec())
        throw StorageError(query.lastError().text() + QStringLiteral(" (in ") + sql + QStringLiteral(")"));
    return query;
}

QList<QVariantMap> selectRows(QSqlDatabase &db, const QString &sql, const QVariantList &args)
{
    QSqlQuery query = execSql(db, sql, args);
    QList<QVariantMap> rows;
    const QSqlRecord record = query.record();
    while (query.next()) {
        QVariantMap row;
        // Values are keyed by column name, so of two result columns with the same name the later
        // one stays.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), fromSql(query.value(i)));
        rows.append(row);
    }
    return rows;
}

QVariant selectValue(QSqlDatabase &db, const QString &sql, const QVariantList &args)
{
    QSqlQuery query = execSql(db, sql, args);
    if (!query.next())
        throw StorageError(QStringLiteral("The statement gave no value: ") + sql);
    return fromSql(query.value(0));
}

QString insertStatement(const QString &table, const SqlRow &row, ConflictAlgorithm conflict)
{
    QStringList columns;
    QStringList marks;
    for (const auto &[column, value] : row) {
        columns.append(checkedIdentifier(column));
        marks.append(QStringLiteral("?"));
    }
    QString verb = QStringLiteral("INSERT");
    if (conflict == ConflictAlgorithm::Ignore)
        verb = QStringLiteral("INSERT OR IGNORE");
    else if (conflict == ConflictAlgorithm::Replace)
        verb = QStringLiteral("INSERT OR REPLACE");
    return QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
        .arg(verb, checkedIdentifier(table), columns.join(QStringLiteral(", ")),
            marks.join(QStringLiteral(", ")));
}

void insertRow(QSqlDatabase &db, const QString &table, const SqlRow &row, ConflictAlgorithm conflict)
{
    QVariantList args;
    // Walks the row in the same order as insertStatement(), so each value meets its own mark; a
    // null value keeps its mark here.
    for (const auto &[column, value] : row)
        args.append(value);
    execSql(db, insertStatement(table, row, conflict), args);
}

QString updateStatement(const QString &table, const SqlRow &values, const QString &where)
{
    if (values.isEmpty())
        throw StorageError(QStringLiteral("Empty values"));
    QStringList sets;
    // A null value is written as NULL and takes no mark, so updateRows() must skip the same
    // values: a = null, b = 2 gives "a = NULL, b = ?" and binds 2, then whereArgs.
    for (const auto &[column, value] : values)
        sets.append(checkedIdentifier(column)
            + (value.isNull() ? QStringLiteral(" = NULL") : QStringLiteral(" = ?")));
    return QStringLiteral("UPDATE ") + checkedIdentifier(table) + QStringLiteral(" SET ")
        + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where;
}

int updateRows(QSqlDatabase &db, const QString &table, const SqlRow &values, const QString &where,
    const QVariantList &whereArgs)
{
    const QString sql = updateStatement(table, values, where);
    QVariantList args;
    for (const auto &[column, value] : values) {
        if (!value.isNull())
            args.append(value);
    }
    args.append(whereArgs);
    return execSql(db, sql, args).numRowsAffected();
}

int deleteRows(QSqlDatabase &db, const QString &table, const QString &where, const QVariantList &args)
{
    QString sql = QStringLiteral("DELETE FROM ") + checkedIdentifier(table);
    // Without a condition every row of the table is deleted.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return execSql(db, sql, args).numRowsAffected();
}

QString escapeLikePattern(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // For example, "50%_a" becomes "50\%\_a".
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool isSqlIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

SqlTransaction::SqlTransaction(QSqlDatabase &db)
    : m_db(db)
{
    // If this throws, the destructor does not run, so a transaction that never began is not rolled
    // back.
    if (!m_db.transaction())
        throw StorageError(QStringLiteral("Could not begin a transaction: ") + m_db.lastError().text());
    m_open = true;
}

SqlTransaction::~SqlTransaction()
{
    if (m_open)
        m_db.rollback();
}

void SqlTransaction::commit()
{
    if (!m_db.commit()) {
        // The text is read before the rollback, which can replace the last error. Clearing m_open
        // keeps the destructor from rolling back a second time.
        const QString error = m_db.lastError().text();
        m_db.rollback();
        m_open = false;
        throw StorageError(QStringLiteral("Could not commit: ") + error);
    }
    m_open = false;
}

} // namespace halvane
