/*
 * Unwraps exceptions that crossed a worker thread and turns them into display text or a yes-or-no
 * answer, by rethrowing them and catching by type.
 */
#include "browser/worker_failure.h"

#include "core/util/text_helpers.h"
#include "profiles/display_error.h"
#include "s3/replies/storage_operation_error.h"

#include <QUnhandledException>

namespace halvane {

std::exception_ptr originalFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException &wrapped) {
        // A wrapper may hold another wrapper, hence the recursion; one that holds nothing is
        // itself returned.
        if (wrapped.exception())
            return originalFailure(wrapped.exception());
    } catch (...) {
    }
    return failure;
}

QString failureText(std::exception_ptr failure)
{
    // The specific types are caught before std::exception, which would take them first if they
    // derive from it.
    try {
        std::rethrow_exception(originalFailure(failure));
    } catch (const StorageOperationError &e) {
        return e.message();
    } catch (const DisplayError &e) {
        return e.shownText();
    } catch (const std::exception &e) {
        return removePrefix(QString::fromUtf8(e.what()), QStringLiteral("Exception: "));
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool isStorageOperationFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(originalFailure(failure));
    } catch (const StorageOperationError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace halvane
