#pragma once

#include "profiles/storage_profile.h"
#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsActionRow;

// "Cleanup": the local caches with their sizes, and the bucket-wide clean-up jobs.
class CleanupSettingsSection : public QWidget
{
    Q_OBJECT
public:
    CleanupSettingsSection(
        const SettingsContext &context, const StorageProfile &profile, QWidget *parent = nullptr);

    void clearFileCache();
    void clearThumbnailCache();
    void abortMultipartUploads();
    // Asks first; the job runs only on "Delete anyway".
    void cleanVersions();

private:
    void deleteOldVersions();
    void refresh();

    SettingsContext m_context;
    StorageProfile m_profile;
    qint64 m_fileCacheSize = 0;
    qint64 m_thumbnailCacheSize = 0;
    SettingsActionRow *m_fileRow;
    SettingsActionRow *m_thumbnailRow;
    SettingsActionRow *m_multipartRow;
    SettingsActionRow *m_versionsRow;
};

} // namespace halvane
