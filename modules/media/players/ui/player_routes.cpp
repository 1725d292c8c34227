// The players' place in the preview page: the media player for video and audio pages, F for its
// full screen, and the playlist player for "/play" lists of audio.
#include "media/players/ui/player_routes.h"

#include "browser/entries/entry_cache_id.h"
#include "media/players/ui/audio_playlist_player.h"
#include "media/players/ui/media_player_page.h"
#include "media/streaming_proxy_slot.h"
#include "media/streaming_url.h"
#include "media/ui/preview_routes.h"
#include "media/ui/preview_viewer_context.h"
#include "shell/ui/routing/app_router.h"

#include <QFileInfo>

namespace halvane {

void addMediaPlayers(PreviewViewerContext &hooks)
{
    hooks.makeMediaPlayer = [](const FileEntry &entry, const QString &sourceUrl, QWidget *parent) -> QWidget * {
        MediaPlayerParams params;
        params.entry = makeFileEntry(entry);
        params.sourceUrl = sourceUrl;
        params.offlinePage = previewListing().offlinePage;
        params.offlineCopy = [](const FileEntry &e) { return offlineCopyPath(e); };
        return new MediaPlayerPage(params, parent);
    };
    hooks.toggleFullScreen = [](QWidget *player) {
        if (auto *page = qobject_cast<MediaPlayerPage *>(player))
            page->toggleFullScreen();
        else if (MediaPlayerPage *shown = MediaPlayerPage::shownPage())
            shown->toggleFullScreen();
    };
    hooks.makeAudioPlaylist = [base = &hooks](const FileEntryList &entries) -> QWidget * {
        AudioPlaylistInputs inputs;
        inputs.entries = entries;
        inputs.offlinePage = previewListing().offlinePage;
        inputs.offlineCopy = [](const FileEntry &e) { return offlineCopyPath(e); };
        const PreviewContent content = previewContextForCurrentProfile(*base).content;
        inputs.playbackUrl = [content](const FileEntry &e) {
            return content.playbackUrl ? content.playbackUrl(e).result() : QString();
        };
        // Encrypted items stream through the proxy: it stays up while the player is open.
        std::shared_ptr<LocalStreamingProxy> proxy;
        if (!inputs.offlinePage) {
            try {
                proxy = startStreamingProxy();
            } catch (const std::exception &) {
                // Plain objects still play; encrypted ones are not handed to anyone else's port.
            }
        }
        // A single entry plays the URL its opening prepared, on the port the proxy listens on; the
        // rest are worked out off this thread once it runs.
        const QString prepared = entries.front()->mediaUrl.value_or(QString());
        inputs.singleSourceUrl = !isStreamingProxyUrl(prepared) ? prepared
            : proxy                                             ? streamingUrlOnPort(prepared, proxy->port())
                                                                : QString();
        auto *player = new AudioPlaylistPlayer(inputs);
        if (proxy)
            QObject::connect(player, &QObject::destroyed, [proxy]() mutable { proxy.reset(); });
        return player;
    };
}

} // namespace halvane
