#pragma once

#include "browser/file_entry.h"
#include "transfers/opening/open_with_system.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

namespace halvane {

class TransferManager;

// Shows the fetch card of an entry; its cancel stops the fetch.
using FetchCardHook = std::function<OpenFetchCard(const FileEntry &entry, std::function<void()> cancel)>;

// One entry fetched for a preview or for opening, into the file (into memory when filePath is
// empty), behind the fetch card, with no row in the transfers panel. The future gives the bytes
// of a fetch into memory, or fails with the download's text ("Download cancelled" after the
// card's close).
QFuture<QByteArray> downloadEntryForOpening(
    TransferManager &manager, const FileEntry &entry, const QString &filePath, const FetchCardHook &showCard);

} // namespace halvane
