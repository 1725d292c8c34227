#pragma once

#include "s3/multipart/upload_state.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace halvane {

// The records of unfinished multipart uploads, one small JSON file per upload in a folder of
// the application-support folder. Safe to use from several threads; every call touches the
// disk, so keep it off the UI thread.
class UploadStateStore
{
public:
    // The default folder: "multipart_uploads" in the application-support folder.
    UploadStateStore();
    explicit UploadStateStore(QString folder);

    QString folder() const { return m_folder; }

    // A record that does not read is logged, removed and reported as absent.
    std::optional<UploadState> load(const QString &service, const QString &bucket, const QString &key) const;
    // Written whole and atomically, so a crash leaves the old record or the new one.
    void save(const UploadState &state) const;
    void remove(const QString &service, const QString &bucket, const QString &key) const;
    // Every readable record, for a clean-up of stale uploads.
    QList<UploadState> all() const;

    static QString defaultFolder();

private:
    QString pathFor(const QString &service, const QString &bucket, const QString &key) const;

    QString m_folder;
    mutable QMutex m_mutex;
};

} // namespace halvane
