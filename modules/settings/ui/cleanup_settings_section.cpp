/*
 * Shows the sizes of two local caches and clears them, and runs two bucket-wide deletion jobs.
 * Cache clearing runs directly in the calling thread, and afterwards the directory is measured
 * again and refresh() redraws the rows. The bucket jobs run on a worker thread behind an overlay,
 * working on a copy of the profile, and report back through a continuation on the UI context.
 * Deleting old versions is the one action here that asks for confirmation first.
 */
#include "settings/ui/cleanup_settings_section.h"

#include "core/logging/logger.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_options.h"
#include "s3/requests/s3_client.h"
#include "settings/cleanup_jobs.h"
#include "settings/ui/settings_rows.h"
#include "settings/while_alive.h"

#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace halvane {

namespace {

// A profile that already has both host and useSSL set is used as it stands. Otherwise
// parseEndpointIntoProfile() goes first and the client is built from what it returns. Both bucket
// jobs call this inside the worker.
S3Client clientOf(const StorageProfile &profile)
{
    return S3Client::fromProfile(
        profile.host && profile.useSSL ? profile : parseEndpointIntoProfile(profile));
}

} // namespace

// Decides once, from the profile, which bucket actions are offered. The visibility of the cache
// rows depends on their sizes and is left to refresh().
CleanupSettingsSection::CleanupSettingsSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_profile(profile)
    , m_fileRow(new SettingsActionRow(QStringLiteral("Clear document cache"), {}, this))
    , m_thumbnailRow(new SettingsActionRow(QStringLiteral("Clear thumbnail cache"), {}, this))
    , m_multipartRow(new SettingsActionRow(QStringLiteral("Delete multipart uploads"),
          QStringLiteral("This deletes all pending multipart uploads"), this))
    , m_versionsRow(new SettingsActionRow(QStringLiteral("Clean all non-latest versions"),
          QStringLiteral("This deletes all versions except the latest"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Cleanup"), this));
    for (QWidget *row :
        std::initializer_list<QWidget *> { m_fileRow, m_thumbnailRow, m_multipartRow, m_versionsRow })
        layout->addWidget(row);
    m_fileRow->setAction([this] { clearFileCache(); });
    m_thumbnailRow->setAction([this] { clearThumbnailCache(); });
    m_multipartRow->setAction([this] { abortMultipartUploads(); });
    m_versionsRow->setAction([this] { cleanVersions(); });
    m_multipartRow->setVisible(!isRcloneProfile(profile));
    const AccountType kind = profileAccountType(profile);
    // A managed account gets the row whatever supportVersioning says. An external_s3 account gets
    // it unless the field is explicitly false: unset counts as true, so the row is shown, and
    // false hides it. Other account types do not get it.
    m_versionsRow->setVisible((kind == AccountType::external_s3 || kind == AccountType::managed)
        && (kind == AccountType::managed || profile.supportVersioning.value_or(true)));
    // Both sizes have to be measured before refresh(), which reads the members and does not look
    // at the disk itself.
    m_fileCacheSize = directorySize(m_context.fileCacheDir);
    m_thumbnailCacheSize = directorySize(m_context.thumbnailCacheDir);
    refresh();
}

// A cache row is shown only while there is something to clear, so it disappears after a complete
// clear. With 0 bytes the subtitle is still set, but on a hidden row.
void CleanupSettingsSection::refresh()
{
    m_fileRow->setVisible(m_fileCacheSize > 0);
    m_fileRow->setSubtitle(
        QStringLiteral("Clear all cached documents (") + decimalByteSizeText(m_fileCacheSize) + u')');
    m_thumbnailRow->setVisible(m_thumbnailCacheSize > 0);
    m_thumbnailRow->setSubtitle(
        QStringLiteral("Clear all thumbnails (") + decimalByteSizeText(m_thumbnailCacheSize) + u')');
}

void CleanupSettingsSection::clearFileCache()
{
    // The error text is kept until the row has been updated, because a clear that fails half way
    // may already have removed some files and changed the size.
    std::optional<QString> failure;
    try {
        clearDirectoryContents(m_context.fileCacheDir);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The row shows what is left either way; only a clear that worked says it did.
    m_fileCacheSize = directorySize(m_context.fileCacheDir);
    refresh();
    if (failure)
        m_context.dialogs->errorToast(this, *failure);
    else
        m_context.dialogs->toast(this, QStringLiteral("File cache cleared"), 0);
}

void CleanupSettingsSection::clearThumbnailCache()
{
    std::optional<QString> failure;
    try {
        clearDirectoryContents(m_context.thumbnailCacheDir);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The row shows what is left either way; only a clear that worked says it did.
    m_thumbnailCacheSize = directorySize(m_context.thumbnailCacheDir);
    refresh();
    if (failure)
        m_context.dialogs->errorToast(this, *failure);
    else
        m_context.dialogs->toast(this, QStringLiteral("Thumbnail cache cleared"), 0);
}

// Starts without a question. The count returned by the job is turned into the final message by
// multipartCleanupNotice().
void CleanupSettingsSection::abortMultipartUploads()
{
    SettingsDialogs *dialogs = m_context.dialogs;
    dialogs->showOverlay(this, QStringLiteral("Fetching incomplete uploads..."));
    // The job can outlast the page. The continuation therefore holds a guarded pointer for the
    // toast and a separate dialogs pointer for the overlay.
    QPointer<QWidget> self(this);
    // The worker gets its own copy of the profile, so it does not read m_profile from another
    // thread or after the section is destroyed.
    const StorageProfile profile = m_profile;
    QtConcurrent::run([profile] {
        return abortAllMultipartUploads(clientOf(profile), profile.bucketName);
    }).then(uiContext(), [dialogs, self](QFuture<int> done) {
        // The overlay is removed before the result is read, since result() throws if the job
        // failed and the overlay has to go in that case too.
        dialogs->hideOverlay();
        try {
            dialogs->toast(self, multipartCleanupNotice(done.result()), 0);
        } catch (...) {
            // The handler catches everything, so failureText() receives the current exception
            // itself instead of a what() text.
            dialogs->errorToast(self, QStringLiteral("Failed: ") + failureText(std::current_exception()));
        }
    });
}

void CleanupSettingsSection::cleanVersions()
{
    m_context.dialogs->confirm(this,
        { QStringLiteral("Are you sure?"),
            QStringLiteral(
                "This deletes all your files versions leaving only the latest one. Depending on the number "
                "of files that might take several minutes to run.\n\nIf for some reason this operation is "
                "interrupted, some versions may be already deleted, but you can always start over again to "
                "complete this process.\n\nThis operation is irreversible, once you confirm deletion there "
                "is no way back.\n\nAre you sure to delete all your past revisions?"),
            QStringLiteral("Delete anyway"), QStringLiteral("Cancel"), false, true },
        [this](const std::optional<bool> &answer) {
            // "Cancel" gives false and a dialog without an answer gives an empty value; neither
            // equals true, so nothing is deleted.
            if (answer == true)
                deleteOldVersions();
        });
}

// Follows the same pattern as abortMultipartUploads(), with a progress callback added. It does not
// ask anything itself, so it must be reached through cleanVersions().
void CleanupSettingsSection::deleteOldVersions()
{
    SettingsDialogs *dialogs = m_context.dialogs;
    dialogs->showOverlay(this, QStringLiteral("Deleting versions..."));
    QPointer<QWidget> self(this);
    const StorageProfile profile = m_profile;
    QtConcurrent::run([profile, self, dialogs] {
        return deleteAllNonLatestVersions(clientOf(profile), profile.bucketName, [self, dialogs](int count) {
            if (self)
                QMetaObject::invokeMethod(self.data(), [dialogs, count] {
                    // invokeMethod() runs this in the thread the section lives in, because widgets
                    // may only be touched from the UI thread and the count is reported from the
                    // job. A count of 250 gives "Deleting versions (250)...".
                    dialogs->updateOverlay(QStringLiteral("Deleting versions (") + QString::number(count)
                        + QStringLiteral(")..."));
                });
        });
    }).then(uiContext(), [dialogs, self](QFuture<int> done) {
        dialogs->hideOverlay();
        try {
            dialogs->toast(self, versionCleanupNotice(done.result()), 0);
        } catch (...) {
            const QString text = QStringLiteral("Failed: ") + failureText(std::current_exception());
            // The same text goes to the log and to the toast, so a failed deletion leaves a trace
            // after the toast has gone.
            Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(text);
            dialogs->errorToast(self, text);
        }
    });
}

} // namespace halvane
