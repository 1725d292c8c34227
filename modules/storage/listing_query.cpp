/*
 * Turns a listing request, held as a map of named values, into SQL and reads a page of entries
 * with it. listingPageQuery builds the map, entriesWhereClause and entriesOrderClause make the two
 * halves of the statement, and readEntryPage runs it and works out the last page. The clause
 * functions put only fixed text and checked names into the SQL; other values travel as arguments,
 * in the order of their placeholders.
 */
#include "storage/listing_query.h"

#include "storage/sql_access.h"
#include "storage/storage_error.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace halvane {

namespace {

std::optional<QString> textOf(const ListingPageQuery &query, const char *key)
{
    const auto it = query.constFind(QLatin1String(key));
    if (it == query.constEnd() || it->isNull())
        return std::nullopt;
    return it->toString();
}

} // namespace

ListingPageQuery listingPageQuery(
    const QString &orderBy, const QString &orderDir, int page, const QVariantMap &pageParameters)
{
    ListingPageQuery query {
        { QStringLiteral("orderBy"), orderBy },
        { QStringLiteral("orderDir"), orderDir },
        { QStringLiteral("page"), QString::number(page) },
        { QStringLiteral("perPage"), QString::number(kEntriesPageSize) },
    };
    // insert replaces an existing key, so a page parameter named "orderBy" overrides the argument.
    for (auto it = pageParameters.constBegin(); it != pageParameters.constEnd(); ++it)
        query.insert(it.key(), it.value());
    return query;
}

SqlClause entriesWhereClause(const ListingPageQuery &query, bool hideDotFiles, NameFilterStyle style)
{
    SqlClause clause;
    const std::optional<QString> type = textOf(query, "type");
    const std::optional<QString> search = textOf(query, "query");
    const std::optional<QString> name = textOf(query, "name");
    const std::optional<QString> folderId = textOf(query, "folderId");

    // A type or a search looks through the whole table, and folderId is then ignored. "1=1 " gives
    // the later " and ..." pieces something to follow.
    if (type || search) {
        clause.text = QStringLiteral("1=1 ");
    } else if (!folderId) {
        // Root entries store NULL, which "= ?" never matches, so the root needs its own test and
        // is asked for by leaving folderId out.
        clause.text = QStringLiteral("parent_id is null");
    } else {
        clause.text = QStringLiteral("parent_id = ?");
        clause.args.append(*folderId);
    }
    if (type) {
        clause.text += QStringLiteral(" and type = ?");
        clause.args.append(*type);
    }
    // The search text is the user's: its '%' and '_' match themselves.
    if (search) {
        clause.text += QStringLiteral(" and name like ? escape '\\'");
        clause.args.append(QLatin1Char('%') + escapeLikePattern(*search) + QLatin1Char('%'));
    }
    // A name pattern carries the caller's own wildcards (escape literal parts with escapeLikePattern).
    if (name) {
        clause.text += QStringLiteral(" and name like ? escape '\\'");
        clause.args.append(*name);
    }
    // For a NULL name "not like" yields NULL, which drops the row, so NamesOptional adds an
    // explicit test to keep it.
    const QString notLike = style == NameFilterStyle::NamesOptional
        ? QStringLiteral(" and (name not like ? or name is null)")
        : QStringLiteral(" and name not like ?");
    if (hideDotFiles) {
        clause.text += notLike;
        clause.args.append(QStringLiteral(".%"));
    }
    // Applies also when dot files are shown. For folderId "docs/" with dot files hidden, the
    // arguments are "docs/", ".%", ".blank".
    clause.text += notLike;
    clause.args.append(QStringLiteral(".blank"));
    return clause;
}

// Every capital starts a new word, so "fileSize" gives "file_size" but "fileURL" gives
// "file_u_r_l". Separators in a row add no empty word.
QString toSnakeCase(const QString &text)
{
    QStringList words;
    QString word;
    const auto endWord = [&] {
        if (!word.isEmpty())
            words.append(word.toLower());
        word.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('_')
            || c == QLatin1Char('\\') || c == QLatin1Char('-')) {
            endWord();
            continue;
        }
        if (c.isUpper())
            endWord();
        word += c;
    }
    endWord();
    return words.join(QLatin1Char('_'));
}

QString entriesOrderClause(const ListingPageQuery &query, bool foldCase)
{
    static const QSet<QString> columns { QStringLiteral("name"), QStringLiteral("file_size"),
        QStringLiteral("type"), QStringLiteral("updated_at") };
    const std::optional<QString> orderBy = textOf(query, "orderBy");
    const std::optional<QString> orderDir = textOf(query, "orderDir");
    if (!orderBy)
        throw StorageError(QStringLiteral("The listing query has no orderBy"));
    if (!orderDir)
        throw StorageError(QStringLiteral("The listing query has no orderDir"));
    const QString column = toSnakeCase(*orderBy);
    // ORDER BY cannot bind a column name, so it becomes SQL text and only the four listed pass.
    // "fileSize" with "desc" and foldCase gives "is_folder desc, file_size COLLATE NOCASE desc".
    if (!columns.contains(column))
        throw StorageError(QStringLiteral("Unknown sort column: ") + *orderBy);
    if (*orderDir != QLatin1String("asc") && *orderDir != QLatin1String("desc"))
        throw StorageError(QStringLiteral("Unknown sort direction: ") + *orderDir);
    return QStringLiteral("is_folder desc, ") + column
        + (foldCase ? QStringLiteral(" COLLATE NOCASE ") : QStringLiteral(" ")) + *orderDir;
}

// where.text and orderBy enter the statement as they are, so they must come from the clause
// functions, with values kept in where.args.
EntryPage readEntryPage(QSqlDatabase &db, const QString &table, const SqlClause &where,
    const QString &orderBy, std::optional<int> page, std::optional<qint64> knownCount)
{
    if (!isSqlIdentifier(table))
        throw StorageError(QStringLiteral("Not a table name: ") + table);
    if (page && *page < 1)
        throw StorageError(QStringLiteral("Page numbers start at 1, not %1").arg(*page));
    QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where.text
        + QStringLiteral(" ORDER BY ") + orderBy;
    // A copy, because the count below uses the same where text without the two paging arguments.
    QVariantList args = where.args;
    if (page) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        // Page 3 skips 2 * 1000 rows. Widening to qint64 before multiplying keeps a large page
        // number from overflowing int.
        args << kEntriesPageSize << qint64(*page - 1) * kEntriesPageSize;
    }
    EntryPage result;
    // Straight from the query's columns: no map per row.
    QSqlQuery rows = execSql(db, sql, args);
    const EntryRowColumns columns(rows.record());
    while (rows.next())
        result.entries.append(EntryRow::fromQuery(rows, columns));
    if (knownCount) {
        result.totalCount = *knownCount;
    } else {
        const QVariant count = selectValue(db,
            QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" where ") + where.text,
            where.args);
        if (count.isNull())
            throw StorageError(QStringLiteral("The count of ") + table + QStringLiteral(" gave no value"));
        result.totalCount = count.toLongLong();
    }
    result.currentPage = page;
    result.lastPage = lastPageForCount(result.totalCount);
    return result;
}

int lastPageForCount(qint64 count)
{
    // 1000 rows give 1 page and 1001 give 2. For 0 rows, 999 / 1000 is 0, which the next line
    // raises to 1.
    const qint64 pages = (count + kEntriesPageSize - 1) / kEntriesPageSize;
    return int(qMax<qint64>(1, pages));
}

} // namespace halvane
