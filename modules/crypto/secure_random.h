#pragma once

#include <QByteArray>

namespace halvane {

// n bytes from the operating system's cryptographically secure source: nonces, content keys,
// share keys.
QByteArray secureRandomBytes(qsizetype n);

} // namespace halvane
