/*
 * Turns browser entries into playlist items by one of three routes: existing offline copies, one
 * prepared URL, or a playbackUrl call per entry. The offline test comes first, so a lone entry on
 * an offline page plays its copy too.
 */
#include "media/players/audio_playlist_sources.h"

#include "core/logging/logger.h"
#include "media/players/mpv_log_text.h"

#include <QFileInfo>

namespace halvane {

QList<AudioPlaylistItem> buildAudioPlaylist(const AudioPlaylistInputs &inputs)
{
    QList<AudioPlaylistItem> items;
    auto item = [](const FileEntry &entry, const QString &source) {
        return AudioPlaylistItem { entry.id, entry.displayName(), source };
    };
    if (inputs.offlinePage) {
        for (const FileEntryPtr &entry : inputs.entries) {
            const QString path = inputs.offlineCopy ? inputs.offlineCopy(*entry) : QString();
            // A skipped entry leaves no gap: if the second of three has no copy, the third becomes
            // item 1.
            if (!path.isEmpty() && QFileInfo(path).isFile())
                items.append(item(*entry, path));
        }
        return items;
    }
    if (inputs.entries.size() == 1) {
        const QString url = inputs.singleSourceUrl.isEmpty() && inputs.playbackUrl
            ? inputs.playbackUrl(*inputs.entries.front())
            : inputs.singleSourceUrl;
        // Only the logged text loses its query; the item keeps the full URL.
        Logger::get(QString::fromLatin1(kInstanceLoggerName)).info(QStringLiteral("Previewing file: ") + stripUrlQueries(url));
        items.append(item(*inputs.entries.front(), url));
        return items;
    }
    for (const FileEntryPtr &entry : inputs.entries)
        items.append(item(*entry, inputs.playbackUrl(*entry)));
    return items;
}

} // namespace halvane
