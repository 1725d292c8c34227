/*
 * Stands in for the storage behind the preview pages, so a page can be driven from memory. The
 * callbacks put into the context append to lists in the same object, and a test reads those lists
 * once the page has acted. Uploads succeed at once unless a failure text is set, which turns them
 * into failed futures.
 */
#pragma once

#include "media/ui/preview_viewer_context.h"

#include <QFuture>
#include <QStringList>
#include <QtCore/qfuture.h>

#include <stdexcept>

namespace halvane::test {

// The returned future is already finished and carries a std::runtime_error, so the text comes back
// to the caller through what().
template<typename T>
QFuture<T> failedFuture(const QString &text)
{
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::runtime_error(text.toStdString())));
}

// A context whose content calls answer from memory and record what was asked.
struct RecordingPreview
{
    PreviewViewerContext context;
    QStringList toasts;
    QStringList errorToasts;
    QStringList finished;
    QStringList batches;
    QList<QPair<QString, QByteArray>> uploads;
    QString uploadFailure;

    RecordingPreview()
    {
        // The callbacks hold this object's address, so it has to outlive any page that may still
        // call them.
        context.showToast = [this](QWidget *, const QString &text) { toasts << text; };
        context.showErrorToast = [this](QWidget *, const QString &text) { errorToasts << text; };
        context.showUploadsFinished = [this](QWidget *, const QString &text) { finished << text; };
        // Adds and removals share one list, told apart by a leading plus or minus, so their order
        // stays visible.
        context.addActiveBatch = [this](const QString &id) { batches << QStringLiteral("+") + id; };
        context.removeActiveBatch = [this](const QString &id) { batches << QStringLiteral("-") + id; };
        context.content.uploadBytes = [this](const QString &path, const QByteArray &bytes, const QString &, const QString &) {
            // The failure text is read on each call, so one test can fail a save and let the next
            // succeed. A failed upload leaves no entry in uploads.
            if (!uploadFailure.isEmpty())
                return failedFuture<void>(uploadFailure);
            uploads.append({ path, bytes });
            return QtFuture::makeReadyFuture();
        };
    }
};

} // namespace halvane::test
