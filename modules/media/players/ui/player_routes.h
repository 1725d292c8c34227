#pragma once

namespace halvane {

struct PreviewViewerContext;

// The players' place in the preview: the media player for video and audio pages, F for its full
// screen, and the playlist player for "/play" lists of audio. The context must outlive the pages.
void addMediaPlayers(PreviewViewerContext &context);

} // namespace halvane
