/*
 * Runs one download as an EntryFetch and hands its outcome to a QFuture. The card hook is given a
 * cancel callback, the fetch drives the card's progress, and the finished handler closes the card
 * before it settles the promise.
 */
#include "transfers/opening/fetch_for_opening.h"

#include "transfers/download_entry.h"

#include <QPointer>
#include <QPromise>

#include <stdexcept>

namespace halvane {

QFuture<QByteArray> downloadEntryForOpening(
    TransferManager &manager, const FileEntry &entry, const QString &filePath, const FetchCardHook &showCard)
{
    auto *fetch = new EntryFetch(manager, downloadSourceOf(entry), filePath);
    OpenFetchCard card;
    if (showCard)
        card = showCard(entry, [fetch = QPointer<EntryFetch>(fetch)] {
            if (fetch)
                fetch->cancel();
        });
    if (card.progress)
        QObject::connect(fetch, &EntryFetch::progress, fetch, card.progress);
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    QObject::connect(fetch, &EntryFetch::finished, fetch, [fetch, card, promise](const QString &error) {
        fetch->deleteLater();
        if (card.close)
            card.close();
        if (error.isEmpty())
            promise->addResult(fetch->bytes());
        else
            promise->setException(std::make_exception_ptr(std::runtime_error(error.toStdString())));
        promise->finish();
    });
    // Started last, so that no progress or finished signal can come before its handler is
    // connected.
    fetch->start();
    return future;
}

} // namespace halvane
