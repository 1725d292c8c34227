#pragma once

#include <QString>

namespace halvane {

// Natural order of two display names, both lower-cased: runs of digits compare by value
// ("img2" before "img10"), equal values by fewer leading zeros ("x01" before "x001").
// Negative, zero or positive like a three-way comparison.
int compareEntryNames(const QString &a, const QString &b);
// The same for names lower-cased already: long listings fold each name once, not per comparison.
int compareLowerEntryNames(QStringView a, QStringView b);

// Folder and file lists of a listing page are each sorted with it.
template <typename Entry> bool compareEntriesByName(const Entry &a, const Entry &b)
{
    return compareEntryNames(a.name, b.name) < 0;
}

} // namespace halvane
