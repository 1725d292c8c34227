#pragma once

#include "browser/listing_page_source.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace halvane {

// The file types the search offers, in display order: key and label.
const QList<std::pair<QString, QString>> &fileTypeLabels();

// The search page's criteria, kept in its page source's query map under "query" and "type".
// A change that alters the stored value reloads the listing (the reload flag aside).
class SearchCriteria
{
public:
    SearchCriteria(std::shared_ptr<ListingPageSource> page, std::function<void()> reload);

    const std::shared_ptr<ListingPageSource> &page() const { return m_page; }
    std::optional<QString> query() const;
    std::optional<QString> type() const;
    // No query, no type and no folder: the page offers the file types instead of a listing.
    bool hasNoCriterion() const;
    // "Search", or "Search in <folder>".
    QString hint() const;

    // Typing: 3 characters or more search; shorter texts change nothing.
    void onTextChanged(const QString &text);
    // Enter: searches for the text whatever its length.
    void onSubmitted(const QString &text);
    void clearQuery();
    void selectType(const QString &key);
    // Removes the chip without a reload; the page shows the picker again when no query is left.
    void clearType();

private:
    void set(const QString &key, const std::optional<QString> &value, bool reload = true);

    std::shared_ptr<ListingPageSource> m_page;
    std::function<void()> m_reload;
};

} // namespace halvane
