#pragma once

#include "browser/file_entry.h"

#include <QCoreApplication>
#include <QStringList>

#include <functional>

namespace halvane::test {

// Runs the event loop until the condition holds (the suite's time-out ends a hang).
inline void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The entries' keys, sorted.
inline QStringList sortedKeys(const FileEntryList &entries)
{
    QStringList keys;
    for (const FileEntryPtr &entry : entries)
        keys.append(entry->id);
    keys.sort();
    return keys;
}

} // namespace halvane::test
