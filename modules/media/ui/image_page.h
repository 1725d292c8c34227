#pragma once

#include "browser/file_entry.h"

#include <QWidget>

class QStackedLayout;

namespace halvane {

struct PreviewViewerContext;
class ZoomableImageView;

// A raster image in the zoomable view, or an SVG drawn whole; the content is the offline copy on
// offline pages, else the whole file from the ".file" cache, fetched when missing.
class ImagePage : public QWidget
{
    Q_OBJECT

public:
    ImagePage(const FileEntry &entry, const PreviewViewerContext &context, QWidget *parent = nullptr);

    enum class State {
        empty,
        loading,
        broken,
        raster,
        svg,
    };
    State state() const { return m_state; }
    ZoomableImageView *imageView() const { return m_view; }

Q_SIGNALS:
    void zoomedChanged(bool zoomedIn);
    void closeRequested();
    void tapped();
    // The content is shown or has failed.
    void settled();

private:
    void showFile(const QString &path, const QByteArray &bytes);
    void showBroken();
    void showFailure(const QString &error);
    void show(QWidget *content, State state);

    FileEntry m_entry;
    QStackedLayout *m_stack = nullptr;
    ZoomableImageView *m_view = nullptr;
    State m_state = State::empty;
};

} // namespace halvane
