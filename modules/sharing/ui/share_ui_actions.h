#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QString>

#include <functional>

class QWidget;

namespace halvane {

class SharingServices;

// The selection handed to "/share" and "/shareFiles".
struct ShareLinkRouteArgs
{
    FileEntryList entries;
};
struct ShareFilesRouteArgs
{
    FileEntryList entries;
};

// The share sheet of the selection: "/share" for a hosted profile, "/shareFiles" otherwise; the
// sheet's last link is cleared first. navigate pushes a route with its extra.
void openShareFlow(SharingServices &services, const FileEntryList &entries,
    const std::function<void(const QString &location, std::any extra)> &navigate);

// The text of the V1 warning: the link's key opens every file of the bucket.
QString v1CipherWarningText();

// Runs the action at once when the link carries no bucket-wide key (no encryption, V2, or a
// presigned one-object link); otherwise only after the user accepted "Warning: V1 cipher".
// Gives the dialog when one was opened (it deletes itself when closed).
QWidget *confirmV1CipherSharing(QWidget *parent, const StorageProfile &profile, bool presignedUrl,
    const std::function<void()> &action, const QString &confirmLabel = QStringLiteral("Copy"));

// The clipboard and its toast.
void copyShareLink(const QString &link, const QString &toast = QStringLiteral("Link copied to clipboard"));

// "Report this content" of a hosted share's pages: the report, then the thank-you toast; a
// failed report shows nothing.
void reportSharedContent(SharingServices &services, QWidget *context, const QString &shareId);

} // namespace halvane
