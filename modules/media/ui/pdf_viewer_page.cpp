/*
 * Shows a PDF in two stages: the constructor puts up the not-available card, and a zero timer then
 * finds or downloads the file. Success goes through open(), which places the document view over
 * the card; errors go through fail(), which leaves the card in view. Either way settled() is
 * emitted. The context is held by reference, so it must outlive the page.
 */
#include "media/ui/pdf_viewer_page.h"

#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "media/media_cache.h"
#include "media/ui/horizontal_pdf_view.h"
#include "media/ui/preview_not_available_card.h"
#include "media/ui/preview_viewer_context.h"

#include <QFile>
#include <QPdfDocument>
#include <QStackedLayout>
#include <QTimer>

namespace halvane {

PdfViewerPage::PdfViewerPage(const FileEntry &entry, const PreviewViewerContext &context, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_context(context)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("PdfViewerPage"));
    m_stack->addWidget(centredNotAvailableCard(entry, std::nullopt, &context, this));
    // Started after the first frame, as the page is shown.
    QTimer::singleShot(0, this, [this] {
        // An offline page never downloads. A missing copy just settles with the card showing,
        // without a toast or a log line.
        if (m_context.offlinePage) {
            const QString path = m_context.offlineCopyPath ? m_context.offlineCopyPath(m_entry) : QString();
            if (!path.isEmpty() && QFile::exists(path))
                open(path);
            else
                Q_EMIT settled();
            return;
        }
        if (!m_context.content.downloadForOpening)
            return fail(QStringLiteral("No download for this profile"));
        QString destination;
        // The path lookup may throw, and an exception must not escape into the Qt event loop that
        // runs this timer.
        try {
            destination = cachedFilePath(m_entry, m_context.isRclone, false, m_context.cacheScope);
        } catch (const std::exception &error) {
            return fail(QString::fromUtf8(error.what()));
        }
        // Passing this page as the context ties the two callbacks to its lifetime.
        whenFinished(
            m_context.content.downloadForOpening(m_entry, destination), this,
            [this](const QString &path) { open(path); }, [this](const QString &error) { fail(error); });
    });
}

bool PdfViewerPage::isDocumentOpen() const
{
    // The view is created only after a successful load, so its presence means that the document is
    // open.
    return m_view != nullptr;
}

void PdfViewerPage::open(const QString &path)
{
    m_document = new QPdfDocument(this);
    const QPdfDocument::Error error = m_document->load(path);
    if (error != QPdfDocument::Error::None) {
        // Deleted at once, not left to the parent, so a failed load keeps no document behind.
        delete m_document;
        m_document = nullptr;
        return fail(QStringLiteral("The PDF file could not be opened"));
    }
    m_view = new HorizontalPdfView(this);
    m_view->setDocument(m_document);
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_view);
    Q_EMIT settled();
}

void PdfViewerPage::fail(const QString &text)
{
    Logger::get(QLatin1String(kInstanceLoggerName))
        .warning(QStringLiteral("PDF preview failed. Error: ") + text);
    // The toast callback is optional; the warning is logged either way.
    if (m_context.showToast)
        m_context.showToast(this, text);
    Q_EMIT settled();
}

} // namespace halvane
