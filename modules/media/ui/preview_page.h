#pragma once

#include "media/preview_routing.h"
#include "media/ui/preview_viewer_context.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPixmap;
class QStackedWidget;
class QToolButton;
class QGraphicsOpacityEffect;

namespace halvane {

class PreviewAppBar;

// One entry of a listing full-screen, paging to the other entries of the listing: for each page it
// finds the content's source and picks the viewer by type. Escape closes it, ←/→ page, F switches
// the media player's full screen. The context must outlive the page.
class PreviewPage : public QWidget
{
    Q_OBJECT

public:
    PreviewPage(const PreviewParams &params, const FileEntryList &listing, PreviewViewerContext context,
        QWidget *parent = nullptr);
    ~PreviewPage() override;

    int currentIndex() const { return m_index; }
    int pageCount() const { return int(m_entries.size()); }
    const FileEntryList &entries() const { return m_entries; }
    PreviewPageFlags flags() const { return m_flags; }
    bool isOverlayHidden() const { return m_overlayHidden; }
    bool isZoomed() const { return m_zoomed; }
    QString title() const;
    // The widget shown for the current page (its viewer, icon or spinner).
    QWidget *currentPageWidget() const;
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }

    // Animated over slideMs (the arrows 500, the keys 150; 0 jumps); the index changes at once.
    void goToPage(int index, int slideMs = 0);

Q_SIGNALS:
    void closeRequested();
    void pageChanged(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A sideways swipe (horizontal wheel) pages while the image is not zoomed in.
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *buildPage(int index);
    QWidget *buildViewer(int index, const QString &source);
    void slide(const QPixmap &leaving, bool forward, int durationMs);
    void applyFlags();
    void setOverlayHidden(bool hidden);
    void placeOverlays();

    PreviewParams m_params;
    PreviewViewerContext m_context;
    FileEntryList m_entries;
    int m_index = 0;
    PreviewPageFlags m_flags;
    bool m_overlayHidden = false;
    bool m_zoomed = false;
    int m_swipe = 0;
    QStackedWidget *m_pages = nullptr;
    QList<QWidget *> m_built;
    QWidget *m_appBar = nullptr;
    QLabel *m_title = nullptr;
    QGraphicsOpacityEffect *m_appBarOpacity = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QWidget *m_mediaPlayer = nullptr;
    // The proxy stays up while this page may play through it.
    std::shared_ptr<void> m_proxyHold;
};

} // namespace halvane
