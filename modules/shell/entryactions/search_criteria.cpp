/*
 * Reads and writes the search criteria straight in the page source's query map, so no second copy
 * can drift from what the listing is loaded with. The setters all go through set(), which drops
 * changes without effect and calls the reload callback after the map is updated. The readers look
 * the map up afresh on each call.
 */
#include "shell/entryactions/search_criteria.h"

#include "browser/file_entry.h"

namespace halvane {

const QList<std::pair<QString, QString>> &fileTypeLabels()
{
    static const QList<std::pair<QString, QString>> labels {
        { QStringLiteral("folder"), QStringLiteral("Folders") },
        { QStringLiteral("pdf"), QStringLiteral("PDFs") },
        { QStringLiteral("image"), QStringLiteral("Photos & images") },
        { QStringLiteral("word"), QStringLiteral("Word documents") },
        { QStringLiteral("text"), QStringLiteral("Text files") },
        { QStringLiteral("spreadsheet"), QStringLiteral("Spreadsheets") },
        { QStringLiteral("powerPoint"), QStringLiteral("Presentations") },
        { QStringLiteral("audio"), QStringLiteral("Audio") },
        { QStringLiteral("video"), QStringLiteral("Video") },
        { QStringLiteral("archive"), QStringLiteral("Archives") },
        { QStringLiteral("markdown"), QStringLiteral("Markdown") },
    };
    return labels;
}

SearchCriteria::SearchCriteria(std::shared_ptr<ListingPageSource> page, std::function<void()> reload)
    : m_page(std::move(page))
    , m_reload(std::move(reload))
{ }

std::optional<QString> SearchCriteria::query() const
{
    return m_page->queryParameters.value(QStringLiteral("query"));
}

std::optional<QString> SearchCriteria::type() const
{
    return m_page->queryParameters.value(QStringLiteral("type"));
}

bool SearchCriteria::hasNoCriterion() const
{
    // The folder counts as a criterion, so a page opened inside a folder returns false even with
    // an empty query map.
    return !query() && !type() && !m_page->folder;
}

QString SearchCriteria::hint() const
{
    return m_page->folder ? QStringLiteral("Search in ") + m_page->folder->displayName()
                          : QStringLiteral("Search");
}

void SearchCriteria::set(const QString &key, const std::optional<QString> &value, bool reload)
{
    // The map holds optionals, so value() gives nullopt both for a missing key and for a key
    // stored without a value. The contains() test tells them apart: clearing a missing key returns
    // here, clearing a valueless one still removes it.
    if (m_page->queryParameters.value(key) == value && (value || !m_page->queryParameters.contains(key)))
        return;
    if (value)
        m_page->queryParameters.insert(key, value);
    else
        m_page->queryParameters.remove(key);
    if (reload && m_reload)
        m_reload();
}

void SearchCriteria::onTextChanged(const QString &text)
{
    // Typing "abc" stores it; deleting back to "ab" leaves "abc" as the query.
    if (text.size() >= 3)
        set(QStringLiteral("query"), text);
}

void SearchCriteria::onSubmitted(const QString &text)
{
    set(QStringLiteral("query"), text);
}

void SearchCriteria::clearQuery()
{
    set(QStringLiteral("query"), std::nullopt);
}

void SearchCriteria::selectType(const QString &key)
{
    set(QStringLiteral("type"), key);
}

void SearchCriteria::clearType()
{
    set(QStringLiteral("type"), std::nullopt, false);
}

} // namespace halvane
