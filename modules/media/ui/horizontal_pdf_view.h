#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QSet>

class QPdfDocument;
class QPdfPageRenderer;

namespace halvane {

// The pages of a document side by side, each fitted to the view's height, scrolled sideways.
// Pages are rendered on the renderer's thread when they come into view.
class HorizontalPdfView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit HorizontalPdfView(QWidget *parent = nullptr);
    ~HorizontalPdfView() override;

    void setDocument(QPdfDocument *document);
    QPdfDocument *document() const { return m_document; }
    // Each page's rectangle in content coordinates.
    QList<QRect> pageRects() const;
    int renderedPageCount() const { return int(m_rendered.size()); }

Q_SIGNALS:
    void pageRendered(int page);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void requestVisible();

    QPdfDocument *m_document = nullptr;
    QPdfPageRenderer *m_renderer = nullptr;
    QList<QRect> m_rects;
    QHash<int, QImage> m_rendered;
    QSet<int> m_requested;
    int m_contentWidth = 0;
};

} // namespace halvane
