/*
 * Shows one entry of a listing at a time, with an app bar and arrow buttons laid over the content
 * and moves by click, key or sideways swipe. Each entry has a slot in a stacked widget, and its
 * page is built on the first visit. Moves go through goToPage(), which builds the page if needed,
 * switches the stack, lets applyFlags() bring the bar, arrows, focus and key handling in line with
 * the new entry, and may run a slide animation. The source for a page can arrive later, so
 * buildPage() returns a holder that receives its viewer when the source is known. Stream URLs of
 * the local proxy make the page take a hold on that proxy.
 */
#include "media/ui/preview_page.h"

#include "browser/entries/entry_types.h"
#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "media/media_cache.h"
#include "media/streaming_url.h"
#include "media/ui/image_page.h"
#include "media/ui/pdf_viewer_page.h"
#include "media/ui/preview_icons.h"
#include "media/ui/preview_not_available_card.h"
#include "media/ui/text_viewer_page.h"
#include "shell/ui/feedback/loading_spinner.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>

namespace halvane {

namespace {

constexpr int kAppBarHeight = 56;
// The arrow button is the icon plus 16, so 44 pixels, centred in an area 100 pixels wide. The 22
// pixel radius in the arrows' style sheet is half of 44 and makes the button round; change them
// together.
constexpr int kArrowArea = 100;
constexpr int kArrowIcon = 28;
constexpr int kArrowSlideMs = 500;
constexpr int kKeySlideMs = 150;

Logger &log()
{
    return Logger::get(QLatin1String(kInstanceLoggerName));
}

// Black at 72 %, at 60 % a fifth of the way down, then clear, so white text reads over any image.
class AppBarBackground : public QWidget
{
public:
    using QWidget::QWidget;
    // Pages that begin below the bar get it solid, so that its white text reads on a light theme.
    void setSolid(bool solid)
    {
        m_solid = solid;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_solid) {
            // 0.72 * 255 is 183.6, cut to an alpha of 183.
            painter.fillRect(rect(), QColor(0, 0, 0, int(0.72 * 255)));
            return;
        }
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0.0, QColor(0, 0, 0, int(0.72 * 255)));
        gradient.setColorAt(0.2, QColor(0, 0, 0, int(0.60 * 255)));
        gradient.setColorAt(1.0, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), gradient);
    }

private:
    bool m_solid = false;
};

// Tells the page when the pointer enters or leaves the app bar.
class HoverWatcher : public QObject
{
public:
    // The watched widget becomes the parent, so the watcher needs no owner and goes away with it.
    HoverWatcher(QWidget *watched, std::function<void(bool)> onHover)
        : QObject(watched)
        , m_onHover(std::move(onHover))
    {
        watched->installEventFilter(this);
        watched->setAttribute(Qt::WA_Hover);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Enter)
            m_onHover(true);
        else if (event->type() == QEvent::Leave)
            m_onHover(false);
        // The event is only observed; returning true would keep it from the widget.
        return false;
    }

private:
    std::function<void(bool)> m_onHover;
};

QToolButton *iconButton(PreviewIcon icon, const QString &name, int iconSize, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(previewIcon(icon, Qt::white));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setToolTip(name);
    button->setAccessibleName(name);
    // A click must not take the focus from the page, whose key handler turns the pages.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

PreviewPage::PreviewPage(
    const PreviewParams &params, const FileEntryList &listing, PreviewViewerContext context, QWidget *parent)
    : QWidget(parent)
    , m_params(params)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("PreviewPage"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    m_pages = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    const auto found = findPreviewEntries(listing, params, m_context.names.get());
    if (!found) {
        log().severe(QStringLiteral("FileEntry not found."));
        // Deferred because nobody can have connected to the signal while the constructor runs.
        // This early return leaves the page without entries, bar or arrows, so code that may still
        // run, such as title() and placeOverlays(), checks for that.
        QTimer::singleShot(0, this, &PreviewPage::closeRequested);
        return;
    }
    m_entries = found->entries;
    m_index = found->index;
    // An empty placeholder per entry makes the stack index equal to the entry index from the
    // start. A null in m_built marks a page that has not been built.
    for (int i = 0; i < m_entries.size(); ++i) {
        m_built.append(nullptr);
        m_pages->addWidget(new QWidget(m_pages));
    }

    m_appBar = new AppBarBackground(this);
    m_appBar->setObjectName(QStringLiteral("PreviewAppBar"));
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(4, 0, 8, 0);
    // A visible way back besides Escape and Alt+Left.
    QToolButton *close = iconButton(PreviewIcon::back, QStringLiteral("Close preview"), 22, m_appBar);
    close->setObjectName(QStringLiteral("closePreview"));
    connect(close, &QToolButton::clicked, this, &PreviewPage::closeRequested);
    bar->addWidget(close);
    m_title = new QLabel(m_appBar);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(14);
    m_title->setFont(titleFont);
    QPalette white = m_title->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(white);
    bar->addWidget(m_title, 1);
    QToolButton *external
        = iconButton(PreviewIcon::openExternally, QStringLiteral("Open externally"), 22, m_appBar);
    connect(external, &QToolButton::clicked, this, [this] {
        // The index is read at the time of the click, so the action applies to the entry then on
        // show.
        if (m_context.openExternally)
            m_context.openExternally(this, *m_entries[m_index]);
    });
    bar->addWidget(external);
    QToolButton *menu = iconButton(PreviewIcon::more, QStringLiteral("Actions"), 22, m_appBar);
    connect(menu, &QToolButton::clicked, this, [this] {
        const FileEntry &entry = *m_entries[m_index];
        // An entry that is a specific version gets the version actions. Either callback may be
        // unset, and the button then does nothing.
        const auto &show = entry.versionId ? m_context.showVersionActions : m_context.showEntryActions;
        if (show)
            show(this, entry);
    });
    bar->addWidget(menu);
    // setOverlayHidden() animates this effect; the bar itself stays a visible widget even when it
    // is fully faded.
    m_appBarOpacity = new QGraphicsOpacityEffect(m_appBar);
    m_appBarOpacity->setOpacity(1.0);
    m_appBar->setGraphicsEffect(m_appBarOpacity);
    // On media pages the bar fades in when the pointer enters it and out when it leaves, 125 ms
    // later.
    new HoverWatcher(m_appBar, [this](bool inside) {
        if (m_flags.mediaPage)
            QTimer::singleShot(125, this, [this, inside] { setOverlayHidden(!inside); });
    });

    m_previous = iconButton(PreviewIcon::chevronLeft, QStringLiteral("Previous"), kArrowIcon, this);
    m_next = iconButton(PreviewIcon::chevronRight, QStringLiteral("Next"), kArrowIcon, this);
    // A dark disc keeps the white chevrons visible over white pages.
    for (QToolButton *arrow : { m_previous, m_next })
        arrow->setStyleSheet(QStringLiteral(
            "QToolButton { background: rgba(0, 0, 0, 110); border: none; border-radius: 22px; }"
            "QToolButton:hover { background: rgba(0, 0, 0, 170); }"));
    connect(m_previous, &QToolButton::clicked, this, [this] { goToPage(m_index - 1, kArrowSlideMs); });
    connect(m_next, &QToolButton::clicked, this, [this] { goToPage(m_index + 1, kArrowSlideMs); });

    // Must come after the bar, title and arrows exist, since applyFlags() uses them. The index
    // does not change here, so the first page is built without a slide.
    goToPage(m_index);
    setFocus();
}

PreviewPage::~PreviewPage() = default;

QString PreviewPage::title() const
{
    if (m_params.playlist)
        return QStringLiteral("Audio playlist");
    return m_entries.isEmpty() ? QString() : m_entries[m_index]->displayName();
}

QWidget *PreviewPage::currentPageWidget() const
{
    // value() gives null for a page not built yet, and also for an index out of range.
    return m_built.value(m_index);
}

void PreviewPage::goToPage(int index, int slideMs)
{
    // Callers pass m_index - 1 or m_index + 1 unchecked; stepping past either end is ignored here.
    if (index < 0 || index >= m_entries.size())
        return;
    const int from = m_index;
    QPixmap leaving;
    // The old page must be captured before the stack switches. A hidden page skips the slide.
    if (slideMs > 0 && index != from && isVisible())
        leaving = m_pages->grab();
    // Set before buildPage(), which may create its viewer at once and compares its index with this
    // one. m_built is still null for the page at that moment, so the later applyFlags() call is
    // the one that sees the finished page.
    m_index = index;
    if (!m_built[index]) {
        QWidget *placeholder = m_pages->widget(index);
        QWidget *page = buildPage(index);
        // For index 2 the new page takes slot 2 and pushes the placeholder to slot 3; removing the
        // placeholder brings the later slots back to their places. removeWidget() does not delete
        // it, hence deleteLater().
        m_pages->insertWidget(index, page);
        m_pages->removeWidget(placeholder);
        placeholder->deleteLater();
        m_built[index] = page;
    }
    m_pages->setCurrentIndex(index);
    applyFlags();
    if (!leaving.isNull())
        slide(leaving, index > from, slideMs);
    Q_EMIT pageChanged(index);
}

void PreviewPage::slide(const QPixmap &leaving, bool forward, int durationMs)
{
    // A picture of both pages side by side slides over the new page, then goes.
    const QPixmap arriving = m_pages->grab();
    const int width = m_pages->width();
    // Pixmap sizes are in device pixels while drawing positions are logical. At ratio 2 and a
    // width of 800, the grabbed page is 1600 pixels wide, the strip 3200, and the second page is
    // drawn at x = 800.
    QPixmap strip(QSize(2 * leaving.width(), leaving.height()));
    strip.setDevicePixelRatio(leaving.devicePixelRatio());
    strip.fill(Qt::transparent);
    {
        // The inner block ends the painter before the strip is handed to the label.
        QPainter painter(&strip);
        painter.drawPixmap(QPoint(forward ? 0 : width, 0), leaving);
        painter.drawPixmap(QPoint(forward ? width : 0, 0), arriving);
    }
    auto *overlay = new QLabel(this);
    // Clicks during the slide reach the real page underneath.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setPixmap(strip);
    // With a width of 800 beginning at x = 0, a forward slide moves the strip from 0 to -800, and
    // a backward one from -800 to 0. Both end with the arriving picture exactly over the real
    // page.
    overlay->setGeometry(QRect(m_pages->geometry().topLeft() + QPoint(forward ? 0 : -width, 0),
        QSize(2 * width, m_pages->height())));
    overlay->show();
    overlay->stackUnder(m_appBar);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    // The label owns the animation and is deleted when it finishes, so nothing has to be tracked
    // between slides.
    auto *move = new QPropertyAnimation(overlay, "pos", overlay);
    move->setDuration(durationMs);
    move->setEasingCurve(easeInOut);
    move->setStartValue(overlay->pos());
    move->setEndValue(overlay->pos() + QPoint(forward ? -width : width, 0));
    connect(move, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
    move->start();
}

QWidget *PreviewPage::buildPage(int index)
{
    const FileEntry &entry = *m_entries[index];
    // Such entries get a bare icon and no viewer, unless the text preview was forced.
    if (showsIconWhenRefused(entry, m_context.isRclone) && !m_params.forceTextPreview) {
        auto *box = new QWidget(m_pages);
        auto *layout = new QVBoxLayout(box);
        layout->addWidget(entryTypeIconLabel(entry, 74, box), 0, Qt::AlignCenter);
        return box;
    }
    // The page is a holder: a spinner until the source is known, then the viewer.
    auto *holder = new QStackedWidget(m_pages);
    holder->setObjectName(QStringLiteral("PreviewItem"));
    // May run at once or after a download. The source is taken by value because it can be a copy
    // of the entry's own mediaUrl, which is overwritten further down.
    const auto showViewer = [this, holder, index](QString source) {
        if (isStreamingProxyUrl(source)) {
            // One hold serves all pages and is kept in a member, so the proxy goes on running
            // while the user moves between entries. Without a hold the source becomes empty.
            if (!m_proxyHold && m_context.holdStreamingProxy)
                m_proxyHold = m_context.holdStreamingProxy();
            // A stream URL goes only to the port our proxy listens on, never to whoever took the
            // port it named when it was made.
            source = m_proxyHold ? streamingUrlOnPort(source, streamingProxyPort()) : QString();
        }
        m_entries[index]->mediaUrl = source;
        QWidget *viewer = buildViewer(index, source);
        holder->addWidget(viewer);
        holder->setCurrentWidget(viewer);
        // A source that arrives after the user has moved on must not reset the zoom and swipe
        // state of the page now on show.
        if (index == m_index)
            applyFlags();
    };
    switch (previewSourceKind(entry, m_context.offlinePage, m_context.isRclone)) {
    case PreviewSourceKind::offlineCopy:
        showViewer(QString());
        break;
    case PreviewSourceKind::storedMediaUrl:
        showViewer(*entry.mediaUrl);
        break;
    case PreviewSourceKind::objectUrl:
    case PreviewSourceKind::downloadToCache: {
        holder->addWidget(new LoadingSpinner(holder));
        const bool media
            = selectViewerForType(entryTypeOf(entry), m_params.forceTextPreview) == PreviewViewer::media;
        // Only the players open the source; the other viewers fetch their own copy.
        if (!media) {
            // The spinner sits at index 0 but is replaced by the viewer in the same call.
            holder->setCurrentIndex(0);
            showViewer(QString());
            break;
        }
        // A remote's file is downloaded into the cache and played from there; otherwise a playback
        // URL is asked for. With neither callback available the spinner stays.
        QFuture<QString> source;
        if (m_context.isRclone && m_context.content.downloadForOpening) {
            source = m_context.content.downloadForOpening(
                entry, cachedFilePath(entry, true, false, m_context.cacheScope));
        } else if (m_context.content.playbackUrl) {
            source = m_context.content.playbackUrl(entry);
        } else {
            break;
        }
        // A failed preparation leaves the spinner; the players report their own failures.
        whenFinished(source, this, showViewer,
            [](const QString &error) { log().warning(QStringLiteral("Preview source failed: ") + error); });
        break;
    }
    }
    return holder;
}

QWidget *PreviewPage::buildViewer(int index, const QString &source)
{
    // A copy, so the version asked for in the parameters reaches the viewer without changing the
    // entry in the list.
    FileEntry entry = *m_entries[index];
    if (m_params.versionId)
        entry.versionId = m_params.versionId;
    switch (selectViewerForType(entryTypeOf(entry), m_params.forceTextPreview)) {
    case PreviewViewer::text:
        return new TextViewerPage(entry, m_context, m_params.disableEdit, m_pages);
    case PreviewViewer::media: {
        QWidget *player
            = m_context.makeMediaPlayer ? m_context.makeMediaPlayer(entry, source, m_pages) : nullptr;
        if (!player)
            return centredNotAvailableCard(entry, std::nullopt, &m_context, m_pages);
        return player;
    }
    case PreviewViewer::image: {
        auto *page = new ImagePage(entry, m_context, m_pages);
        // A zoomed image keeps sideways scrolling for itself; wheelEvent() reads this flag before
        // turning a page.
        connect(page, &ImagePage::zoomedChanged, this, [this](bool zoomed) { m_zoomed = zoomed; });
        connect(page, &ImagePage::closeRequested, this, &PreviewPage::closeRequested);
        // The overlay state is read when the timer fires, not at the tap, so the toggle starts
        // from the state at that moment.
        connect(page, &ImagePage::tapped, this,
            [this] { QTimer::singleShot(125, this, [this] { setOverlayHidden(!m_overlayHidden); }); });
        return page;
    }
    case PreviewViewer::pdf:
        return new PdfViewerPage(entry, m_context, m_pages);
    case PreviewViewer::notAvailable:
        break;
    }
    return centredNotAvailableCard(entry, std::nullopt, &m_context, m_pages);
}

// Brings the state around the content in line with the current entry. Runs on a page change and
// again when the current page gets its viewer.
void PreviewPage::applyFlags()
{
    const FileEntry &entry = *m_entries[m_index];
    m_flags = previewPageFlags(
        entryTypeOf(entry), m_index, int(m_entries.size()), m_params.disableLeftRightArrowOverlay);
    // Only media pages may hide the bar, so leaving one with the bar faded brings it back.
    if (!m_flags.mediaPage)
        setOverlayHidden(false);
    m_zoomed = false;
    m_swipe = 0;
    m_title->setText(title());
    m_previous->setVisible(m_flags.showPrevious);
    m_next->setVisible(m_flags.showNext);
    // This is the holder page around the player, kept as the target for the full screen key. It is
    // null for other viewers and while the page is still being built.
    m_mediaPlayer = selectViewerForType(entryTypeOf(entry), m_params.forceTextPreview) == PreviewViewer::media
        ? currentPageWidget()
        : nullptr;
    // Text pages keep the keys for the editor; the others take focus back.
    if (m_flags.keyboardHandling)
        setFocus();
    placeOverlays();
}

void PreviewPage::setOverlayHidden(bool hidden)
{
    // Repeated requests, such as several hover events in a row, do not start a second fade.
    if (m_overlayHidden == hidden)
        return;
    m_overlayHidden = hidden;
    // No start value is set, so the fade begins at the present opacity and a reversal halfway does
    // not jump.
    auto *fade = new QPropertyAnimation(m_appBarOpacity, "opacity", this);
    fade->setDuration(150);
    fade->setEndValue(hidden ? 0.0 : 1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // On media pages a faded bar still gets mouse events, because the hover that brings it back is
    // detected on the bar itself.
    m_appBar->setAttribute(Qt::WA_TransparentForMouseEvents, hidden && !m_flags.mediaPage);
}

// The bar and arrows are outside the layout and are placed by hand, after a resize and after a
// change of flags.
void PreviewPage::placeOverlays()
{
    // Resize events also reach a page whose entry was not found and which has no bar.
    if (!m_appBar)
        return;
    m_appBar->setGeometry(0, 0, width(), kAppBarHeight);
    m_appBar->raise();
    const int side = kArrowArea;
    const int buttonSide = kArrowIcon + 16;
    const int y = (height() - buttonSide) / 2;
    // For a page 1000 by 600 the buttons are 44 square at y = 278, the left one at x = 36 and the
    // right one at x = 920, which leaves 36 pixels on both sides.
    m_previous->setGeometry(8 + (side - buttonSide) / 2, y, buttonSide, buttonSide);
    m_next->setGeometry(width() - 8 - side + (side - buttonSide) / 2, y, buttonSide, buttonSide);
    m_previous->raise();
    m_next->raise();
    // Pages that are not image or video begin below the app bar.
    layout()->setContentsMargins(0, m_flags.mediaPage ? 0 : kAppBarHeight, 0, 0);
    // The cast holds because the constructor creates the bar as an AppBarBackground and nothing
    // here replaces it.
    static_cast<AppBarBackground *>(m_appBar)->setSolid(!m_flags.mediaPage);
}

void PreviewPage::keyPressEvent(QKeyEvent *event)
{
    // The text viewer sits inside the holder page, so it has to be searched for among the
    // children.
    if (!m_flags.keyboardHandling) {
        // The keys belong to the text; Escape still closes while nothing is being edited.
        const auto *text = currentPageWidget() ? currentPageWidget()->findChild<TextViewerPage *>() : nullptr;
        if (event->key() == Qt::Key_Escape && !(text && text->isEditing()))
            Q_EMIT closeRequested();
        else
            QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        Q_EMIT closeRequested();
        return;
    case Qt::Key_Left:
        goToPage(m_index - 1, kKeySlideMs);
        return;
    case Qt::Key_Right:
        goToPage(m_index + 1, kKeySlideMs);
        return;
    case Qt::Key_F:
        // The key works only for audio and video pages with a full screen callback; elsewhere it
        // does nothing.
        if (m_mediaPlayer && m_context.toggleFullScreen)
            m_context.toggleFullScreen(m_mediaPlayer);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PreviewPage::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Mostly vertical movement, including an exact tie, goes to the base class, as does any
    // movement while an image is zoomed.
    if (m_zoomed || std::abs(delta.x()) <= std::abs(delta.y())) {
        QWidget::wheelEvent(event);
        return;
    }
    event->accept();
    m_swipe += delta.x();
    // One page per notch's worth of swipe.
    if (std::abs(m_swipe) >= 120) {
        // Touchpads send small steps: three events of -50 add up to -150 and open the next page,
        // while positive sums open the previous one.
        goToPage(m_index + (m_swipe < 0 ? 1 : -1));
        // What exceeds 120 is dropped, so one long step turns one page. At either end of the list
        // goToPage() returns before applyFlags() could clear the sum, so it is cleared here.
        m_swipe = 0;
    }
}

void PreviewPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

} // namespace halvane
