/*
 * Shows one image entry as a page: a spinner, then a zoomable raster view, an SVG view or a
 * broken-image icon. The constructor chooses the source, an offline copy or the context's
 * loadThumbnail, and both lead to showFile. Raster images are decoded on a worker, SVGs are built
 * directly, and failures end in showBroken. show is the one place that swaps the content, records
 * the state and signals when loading is over.
 */
#include "media/ui/image_page.h"

#include "browser/entries/entry_paths.h"
#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "media/media_cache.h"
#include "media/ui/preview_icons.h"
#include "media/ui/preview_viewer_context.h"
#include "media/ui/zoomable_image_view.h"
#include "shell/ui/feedback/loading_spinner.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QLatin1String(kInstanceLoggerName));
}

// An SVG scaled to fit, keeping its proportions.
class SvgView : public QWidget
{
public:
    SvgView(const QByteArray &svg, QWidget *parent)
        : QWidget(parent)
        , m_renderer(svg, this)
    {
        setObjectName(QStringLiteral("SvgView"));
        setAccessibleName(QStringLiteral("Image"));
    }
    bool isValid() const { return m_renderer.isValid(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QSizeF size = m_renderer.defaultSize();
        // Fits and centres the drawing: a 100 x 50 SVG in a 400 x 400 widget is drawn at 400 x
        // 200, starting 100 down.
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        m_renderer.render(
            &painter, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

private:
    // As a member it is destroyed before the QWidget base, which removes it from the widget's
    // children in time.
    QSvgRenderer m_renderer;
};

// Runs on a worker thread, hence QImage and not QPixmap. The bytes come by value because QBuffer
// needs an array it can modify. Bytes win over the path when they are not empty.
QImage decodeImage(const QString &path, QByteArray bytes)
{
    QImage image;
    if (!bytes.isEmpty()) {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        image = reader.read();
    } else {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    // The exception reaches the page through the failure callback given to whenFinished.
    if (image.isNull())
        throw std::runtime_error("The image could not be decoded");
    return image;
}

} // namespace

ImagePage::ImagePage(const FileEntry &entry, const PreviewViewerContext &context, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("ImagePage"));
    // Without a profile the page stays empty: no widget is added and settled is not emitted.
    if (!context.hasProfile) {
        log().warning(QStringLiteral("Empty credentials when fetching thumbnail."));
        return;
    }
    // An offline page uses the local copy or shows the broken icon; it does not fall back to
    // loading.
    if (context.offlinePage) {
        const QString path = context.offlineCopyPath ? context.offlineCopyPath(entry) : QString();
        if (path.isEmpty() || !QFile::exists(path))
            showBroken();
        else
            showFile(path, {});
        return;
    }
    if (!context.content.loadThumbnail) {
        showBroken();
        return;
    }
    show(new LoadingSpinner(this), State::loading);
    whenFinished(
        context.content.loadThumbnail(entry, isThumbnailKey(entry)), this,
        [this](const CachedMediaFile &file) {
            showFile(file.path.value_or(QString()), file.bytes.value_or(QByteArray()));
        },
        [this](const QString &error) { showFailure(error); });
}

void ImagePage::showFailure(const QString &error)
{
    log().warning(QStringLiteral("Loading file preview has failed.: ") + m_entry.id
        + QStringLiteral(", Name: ") + m_entry.displayName() + QStringLiteral(". Error: ") + error);
    showBroken();
}

void ImagePage::showFile(const QString &path, const QByteArray &bytes)
{
    if (lowerExtension(entryDecryptedPath(m_entry)) == u"svg") {
        QByteArray svg = bytes;
        // If the file can't be opened, the data stays empty, the renderer is invalid and the
        // broken icon is shown.
        if (svg.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                svg = file.readAll();
        }
        auto *view = new SvgView(svg, this);
        if (!view->isValid()) {
            // The view has not been put in the stack yet, so it can be deleted at once.
            delete view;
            return showBroken();
        }
        return show(view, State::svg);
    }
    // Coming from the loader, the spinner is already up and is left running; an offline file gets
    // its spinner here.
    if (m_state != State::loading)
        show(new LoadingSpinner(this), State::loading);
    whenFinished(
        QtConcurrent::run(decodeImage, path, bytes), this,
        [this](const QImage &image) {
            m_view = new ZoomableImageView(image, this);
            // The view's signals are passed on, so users of the page need not know when, or
            // whether, a raster view exists.
            connect(m_view, &ZoomableImageView::zoomedChanged, this, &ImagePage::zoomedChanged);
            connect(m_view, &ZoomableImageView::closeRequested, this, &ImagePage::closeRequested);
            connect(m_view, &ZoomableImageView::tapped, this, &ImagePage::tapped);
            show(m_view, State::raster);
        },
        [this](const QString &error) { showFailure(error); });
}

void ImagePage::showBroken()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    QLabel *icon = previewIconLabel(PreviewIcon::brokenImage, 74, box);
    icon->setAccessibleName(QStringLiteral("Broken image"));
    layout->addWidget(icon, 0, Qt::AlignCenter);
    show(box, State::broken);
}

void ImagePage::show(QWidget *content, State state)
{
    // Read before addWidget, because the first widget added to an empty stacked layout becomes
    // current by itself.
    QWidget *old = m_stack->currentWidget();
    m_stack->addWidget(content);
    m_stack->setCurrentWidget(content);
    if (old && old != content)
        old->deleteLater();
    // Set before the signal, so slots connected to settled see the new state.
    m_state = state;
    if (state != State::loading)
        Q_EMIT settled();
}

} // namespace halvane
