#pragma once

#include "storage/entry_row.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace halvane {

inline constexpr int kEntriesPageSize = 1000;

// The listing page query map: "orderBy" (an EntrySortColumn name), "orderDir" ("asc"/"desc"),
// "page", "perPage" and the page's own keys ("folderId", "type", "query", "name"). A key whose
// value is null counts as absent.
using ListingPageQuery = QVariantMap;

ListingPageQuery listingPageQuery(
    const QString &orderBy, const QString &orderDir, int page, const QVariantMap &pageParameters = {});

// One page of entries with the requested page (none when every row was read) and the last page.
struct EntryPage
{
    QList<EntryRow> entries;
    std::optional<int> currentPage;
    int lastPage = 1;
    // The rows that match, over every page.
    qint64 totalCount = 0;
};

struct SqlClause
{
    QString text;
    QVariantList args;
};

// How the name filters treat rows without a name: the share table keeps them.
enum class NameFilterStyle { NamesRequired, NamesOptional };

// The where-clause of the file-index and share queries: folder or search, type, search text,
// name pattern, hidden dot files and the ".blank" placeholders.
SqlClause entriesWhereClause(const ListingPageQuery &query, bool hideDotFiles, NameFilterStyle style);

// "is_folder desc, <column>[ COLLATE NOCASE] <dir>". Only the columns of the sort choices (name,
// file_size, type, updated_at) and the directions asc and desc pass; anything else is refused
// with a StorageError.
QString entriesOrderClause(const ListingPageQuery &query, bool foldCase);

// fileSize → file_size, updatedAt → updated_at.
QString toSnakeCase(const QString &text);

// Reads the rows of `table` that match the clause in the given order: one page of
// kEntriesPageSize rows, or every row without a page; and counts the matches for the last page.
// A count the caller knows still holds (the table unchanged since) saves counting again.
EntryPage readEntryPage(QSqlDatabase &db, const QString &table, const SqlClause &where,
    const QString &orderBy, std::optional<int> page, std::optional<qint64> knownCount = std::nullopt);

// The count divided by the page size, rounded up, at least 1.
int lastPageForCount(qint64 count);

} // namespace halvane
