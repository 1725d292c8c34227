#pragma once

#include <QFuture>

#include <optional>

class QWidget;

namespace halvane {

class BrowserController;

// The trash clean-up's "Are you sure?" text.
QString cleanupTrashMessage();

// "Are you sure?" over the context's window (the shared confirmation dialog with the clean-up
// icon); "Delete anyway" runs cleanupTrashVersions. Ends with the answer, once the clean-up it
// started has ended.
QFuture<std::optional<bool>> showCleanupTrashDialog(QWidget *context, BrowserController *browser);

// The whole trash listed, its versions and delete markers deleted, then the orphaned markers,
// under the loading overlay. Only once that work has ended does a toast tell its real outcome:
// "No files to delete", "Deleted N files", or "Failed: " and the failure. Gives whether it
// succeeded; the open trash page is reloaded in both cases.
QFuture<bool> cleanupTrashVersions(QWidget *context, BrowserController *browser);

} // namespace halvane
