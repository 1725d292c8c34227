#pragma once

#include "browser/file_entry.h"

#include <QWidget>

class QPdfDocument;
class QStackedLayout;

namespace halvane {

struct PreviewViewerContext;
class HorizontalPdfView;

// A PDF file with its pages laid out sideways. The offline copy on offline pages, else the whole
// file downloaded into its ".file" cache path; the not-available card shows until it is open.
class PdfViewerPage : public QWidget
{
    Q_OBJECT

public:
    PdfViewerPage(const FileEntry &entry, const PreviewViewerContext &context, QWidget *parent = nullptr);

    bool isDocumentOpen() const;
    HorizontalPdfView *view() const { return m_view; }

Q_SIGNALS:
    void settled();

private:
    void open(const QString &path);
    void fail(const QString &text);

    FileEntry m_entry;
    const PreviewViewerContext &m_context;
    QStackedLayout *m_stack = nullptr;
    QPdfDocument *m_document = nullptr;
    HorizontalPdfView *m_view = nullptr;
};

} // namespace halvane
