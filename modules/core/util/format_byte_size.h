#pragma once

#include <QString>

namespace halvane {

// The decimal size text of transfers, listings and properties: "999 B", "1 KB", "1.50 KB", "2.50 MB"; whole
// multiples of the unit without decimals; "- " before the text of a negative size.
QString formatByteSize(qint64 bytes);

} // namespace halvane
