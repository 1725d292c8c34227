#pragma once

#include "browser/file_entry.h"

namespace halvane::test {

// A plain (unencrypted) entry at the key, named after its last segment.
inline FileEntryPtr sampleEntry(const QString &key, qint64 size = 100, const QString &etag = QStringLiteral("e1"))
{
    FileEntry entry;
    entry.id = key;
    entry.filePath = key;
    entry.name = key.section(u'/', -1);
    entry.file_size = size;
    entry.etag = etag;
    return makeFileEntry(entry);
}

} // namespace halvane::test
