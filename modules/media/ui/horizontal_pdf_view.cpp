/*
 * Shows PDF pages in one horizontal row and renders them as they come near the visible part.
 * relayout computes the page rectangles and the scroll range, requestVisible asks the renderer for
 * missing pages, and the handler in the constructor stores each finished image and repaints.
 * Scrolling and width changes only request more pages, while a new height or document throws all
 * images away. m_rects, m_rendered and m_requested share the page index as key.
 */
#include "media/ui/horizontal_pdf_view.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace halvane {

namespace {

constexpr int kPageGap = 12;

} // namespace

HorizontalPdfView::HorizontalPdfView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_renderer(new QPdfPageRenderer(this))
{
    setObjectName(QStringLiteral("HorizontalPdfView"));
    setAccessibleName(QStringLiteral("PDF pages"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_renderer->setRenderMode(QPdfPageRenderer::RenderMode::MultiThreaded);
    connect(m_renderer, &QPdfPageRenderer::pageRendered, this,
        [this](int page, QSize size, const QImage &image, QPdfDocumentRenderOptions, quint64) {
            m_requested.remove(page);
            // An image asked for before a relayout can arrive late with the old size and is
            // dropped. The size must be computed just as in requestVisible, or valid images would
            // be rejected.
            if (page < m_rects.size() && size == m_rects[page].size() * devicePixelRatioF()) {
                QImage scaled = image;
                // Lets the image paint at logical size: at ratio 2 a 463 x 600 rectangle gets 926
                // x 1200 pixels but still covers 463 x 600.
                scaled.setDevicePixelRatio(devicePixelRatioF());
                m_rendered.insert(page, scaled);
                viewport()->update();
                Q_EMIT pageRendered(page);
            }
        });
}

HorizontalPdfView::~HorizontalPdfView() = default;

void HorizontalPdfView::setDocument(QPdfDocument *document)
{
    // The pointer is kept but not owned. Load the document first, because the page count is read
    // here and no loading signal is watched. Null gives an empty view.
    m_document = document;
    m_renderer->setDocument(document);
    relayout();
}

QList<QRect> HorizontalPdfView::pageRects() const
{
    return m_rects;
}

void HorizontalPdfView::relayout()
{
    m_rects.clear();
    m_rendered.clear();
    m_requested.clear();
    int x = kPageGap;
    const int height = std::max(1, viewport()->height() - 2 * kPageGap);
    const int pages = m_document ? m_document->pageCount() : 0;
    for (int i = 0; i < pages; ++i) {
        const QSizeF points = m_document->pagePointSize(i);
        // With a viewport 624 high, pages are 600 high; a 612 x 792 point page is 463 wide, so the
        // next one starts at 12 + 463 + 12 = 487. A page without a height becomes a square.
        const int width = points.height() > 0 ? int(points.width() * height / points.height()) : height;
        m_rects.append(QRect(x, kPageGap, std::max(1, width), height));
        x += width + kPageGap;
    }
    m_contentWidth = x;
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(40);
    requestVisible();
    viewport()->update();
}

void HorizontalPdfView::requestVisible()
{
    const QRect visible(horizontalScrollBar()->value(), 0, viewport()->width(), viewport()->height());
    for (int i = 0; i < m_rects.size(); ++i) {
        // Looks half a view ahead on both sides: at scroll 1000 and width 800, pages between 600
        // and 2200 are requested.
        if (!m_rects[i].intersects(visible.adjusted(-visible.width() / 2, 0, visible.width() / 2, 0)))
            continue;
        if (m_rendered.contains(i) || m_requested.contains(i))
            continue;
        m_requested.insert(i);
        m_renderer->requestPage(i, m_rects[i].size() * devicePixelRatioF());
    }
}

void HorizontalPdfView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    const int dx = horizontalScrollBar()->value();
    for (int i = 0; i < m_rects.size(); ++i) {
        const QRect target = m_rects[i].translated(-dx, 0);
        if (!target.intersects(viewport()->rect()))
            continue;
        // The white sheet stands in for a page until its image arrives.
        painter.fillRect(target, Qt::white);
        const auto rendered = m_rendered.constFind(i);
        if (rendered != m_rendered.constEnd())
            painter.drawImage(target.topLeft(), *rendered);
    }
}

void HorizontalPdfView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Page sizes depend on the height alone, so a change of width keeps the rendered images.
    if (event->oldSize().height() != event->size().height())
        relayout();
    else {
        horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
        requestVisible();
    }
}

void HorizontalPdfView::wheelEvent(QWheelEvent *event)
{
    // A vertical wheel scrolls the row of pages.
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
    // A wheel turned down gives a negative delta, so subtracting it moves right; the scroll bar
    // clamps the result to its range.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta);
    event->accept();
}

void HorizontalPdfView::scrollContentsBy(int, int)
{
    requestVisible();
    viewport()->update();
}

} // namespace halvane
