#pragma once

#include <QString>

#include <exception>

namespace halvane {

// The failure as its thrower raised it: QtConcurrent::run hands on anything that is not a
// QException wrapped in a QUnhandledException, which hides its type and text.
std::exception_ptr originalFailure(std::exception_ptr failure);

// What a toast or the error view shows for a failure: a storage error's message, a display
// error's text, else the exception's own text.
QString failureText(std::exception_ptr failure);

// Whether the failure is a storage layer's error (the S3 client's, our operations' own).
bool isStorageOperationFailure(std::exception_ptr failure);

} // namespace halvane
