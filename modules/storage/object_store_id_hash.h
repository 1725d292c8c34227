#pragma once

#include <QString>
#include <QtGlobal>

namespace halvane {

// The identity of an object-store object: 64-bit FNV-1a over the text's UTF-16 code units, each
// high byte first, read as a signed number. A character outside the basic plane counts as its
// two surrogates.
qint64 objectStoreIdHash(const QString &text);

} // namespace halvane
