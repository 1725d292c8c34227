/*
 * Turns a stored exception into the short text shown for a failed transfer, in one case with a
 * notice. It rethrows the exception and lets the ordered catch clauses pick the wording:
 * cancellations, then HTTP and storage errors, then other standard exceptions, and last a fixed
 * text. It keeps no state.
 */
#include "transfers/describe_transfer_error.h"

#include "core/network/http_client.h"
#include "core/util/text_helpers.h"
#include "profiles/profile_options.h"
#include "s3/multipart/multipart_file_upload.h"
#include "s3/replies/storage_operation_error.h"
#include "transfers/s3_put_object_upload.h"

#include <QUnhandledException>

namespace halvane {

TransferErrorText describeTransferError(
    std::exception_ptr failure, const std::optional<StorageProfile> &profile)
{
    try {
        std::rethrow_exception(originalFailure(failure));
    } catch (const TransferCancelledError &) {
        return { QStringLiteral("Download cancelled"), std::nullopt };
    } catch (const UploadCancelledError &) {
        return { QStringLiteral("Download cancelled"), std::nullopt };
    } catch (const HttpError &error) {
        // A request ended by a cancel gets the same text as the cancel exceptions above.
        if (error.kind() == HttpError::Kind::Cancelled)
            return { QStringLiteral("Download cancelled"), std::nullopt };
        const QString text = error.message();
        // Matched by prefix, so any detail after it is left out of the message.
        if (text.startsWith(QLatin1String("Connection closed while receiving data")))
            return { QStringLiteral("Download connection closed"), std::nullopt };
        return { removePrefix(removePrefix(text, QStringLiteral("Exception: ")), QStringLiteral("Error: ")),
            std::nullopt };
    } catch (const StorageOperationError &error) {
        const QString text = error.message();
        // The whole text must match; "Error status code: 404" goes to the general return below.
        // Without a profile the plain notice is used.
        if (text == QLatin1String("Error status code: 403"))
            return { QStringLiteral("Forbidden 403"),
                profile && isHostedProfile(*profile)
                    ? QStringLiteral("API quota exceeded. Limit will reset at 00:00 UTC.")
                    : QStringLiteral("HTTP 403 Forbidden") };
        // "Exception: " is handled before "Error: ", so "Exception: Error: disk full" ends as
        // "disk full".
        return { removePrefix(removePrefix(text, QStringLiteral("Exception: ")), QStringLiteral("Error: ")),
            std::nullopt };
    } catch (const std::exception &error) {
        return { removePrefix(removePrefix(QString::fromUtf8(error.what()), QStringLiteral("Exception: ")),
                     QStringLiteral("Error: ")),
            std::nullopt };
    } catch (...) {
        return { QStringLiteral("Unknown failure"), std::nullopt };
    }
}

} // namespace halvane
