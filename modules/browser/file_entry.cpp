/*
 * Copies file entries with a changed id or version, and creates listing cursors and writes them as
 * JSON.
 */
#include "browser/file_entry.h"

#include <nlohmann/json.hpp>

namespace halvane {

// The copy is a new object, so the source entry stays as it was. An argument left unset keeps the
// source's value, which means a version can be replaced here but not removed.
FileEntryPtr FileEntryCopier::operator()(
    const std::optional<QString> &id, const std::optional<QString> &versionId) const
{
    auto copy = std::make_shared<FileEntry>(*m_entry);
    if (id)
        copy->id = *id;
    if (versionId)
        copy->versionId = *versionId;
    return copy;
}

ListingCursor newListingCursorOnPage1()
{
    ListingCursor cursor;
    cursor.currentPage = 1;
    return cursor;
}

QByteArray listingCursorToJson(const ListingCursor &cursor)
{
    const auto text = [](const std::optional<QString> &value) -> nlohmann::ordered_json {
        return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json();
    };
    const auto number = [](const std::optional<int> &value) -> nlohmann::ordered_json {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
    };
    // ordered_json keeps the keys in the order they are added, where the plain json type would
    // sort them. Unset fields are written as null, so all five keys are present.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["current_page"] = number(cursor.currentPage);
    json["last_page"] = number(cursor.lastPage);
    json["continuation_token"] = text(cursor.continuationToken);
    json["has_next"] = cursor.hasNext ? nlohmann::ordered_json(*cursor.hasNext) : nlohmann::ordered_json();
    json["nextVersionIdMarker"] = text(cursor.nextVersionIdMarker);
    return QByteArray::fromStdString(json.dump());
}

} // namespace halvane
