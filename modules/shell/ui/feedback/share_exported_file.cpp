/*
 * Writes an export on a pool thread while the loading overlay is up, then reports the result in a
 * toast. Both continuations run in qApp's thread, since they touch widgets, and each takes the
 * overlay down before showing its toast.
 */
#include "shell/ui/feedback/share_exported_file.h"

#include "core/logging/logger.h"
#include "profiles/exchange/connection_export.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

QFuture<QString> shareExportedFile(const QString &fileName, const QString &message, const QByteArray &bytes)
{
    LoadingOverlayOptions overlay;
    overlay.message = QStringLiteral("Sharing file...");
    (void)showLoadingOverlay(overlay);
    return QtConcurrent::run(
        [fileName, bytes] { return writeExportFile(downloadsDirectory(), fileName, bytes); })
        .then(qApp,
            [message](const QString &path) {
                hideLoadingOverlay();
                ToastOptions options;
                options.durationMs = 5000;
                showToast(message, options);
                return path;
            })
        .onFailed(qApp, [](const std::exception &e) {
            hideLoadingOverlay();
            const QString text = QStringLiteral("Exporting has failed: ") + QString::fromUtf8(e.what());
            Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(text);
            showErrorToast(text);
            return QString();
        });
}

} // namespace halvane
