#pragma once

#include "profiles/profile_error.h"
#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

namespace halvane {

// An S3 import file whose bytes are not UTF-8 or whose text is not JSON.
class S3ImportFormatError : public ProfileError
{
public:
    S3ImportFormatError()
        : ProfileError(QStringLiteral("Invalid import file format"))
    { }
};

// One element of an S3 import file: the keys of the export form are read (the four S3 texts
// required), all others ignored; host, port, TLS flag and region come from the endpoint where the
// file leaves them unset; an encrypted profile gets file-name encryption on and the V1 format
// unless the file says otherwise, and its key material derived. The derivation blocks for tens of
// milliseconds: call it on a worker. Throws ProfileError.
StorageProfile importS3ProfileJson(const nlohmann::ordered_json &json);

// A whole S3 import file: a UTF-8 JSON array of such objects, made into profiles in order. Throws
// S3ImportFormatError for bytes that are not UTF-8 JSON, ProfileError for any other fault; nothing
// is made then.
QList<StorageProfile> importS3ProfilesFile(const QByteArray &bytes);
// The same on the thread pool.
QFuture<QList<StorageProfile>> importS3ProfilesFileAsync(const QByteArray &bytes);

} // namespace halvane
