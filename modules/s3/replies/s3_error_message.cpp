/*
 * Turns a caught exception into display text, picking the form by its dynamic type and passing the
 * reply body or the failure's own text through redaction.
 */
#include "s3/replies/s3_error_message.h"

#include "core/network/redaction.h"
#include "s3/replies/s3_errors.h"

namespace halvane {

QString s3ErrorMessage(const std::exception &failure)
{
    if (const auto *error = dynamic_cast<const S3ResponseError *>(&failure)) {
        const auto record = error->record();
        // A missing record and a record without a code both show "null".
        const QString code = record && record->code ? *record->code : QStringLiteral("null");
        return QStringLiteral("Error code: %1 Status: %2 Body: %3")
            .arg(code)
            .arg(error->status())
            .arg(redactS3Body(error->response().body));
    }
    return redactSecrets(QString::fromUtf8(failure.what()));
}

} // namespace halvane
