#pragma once

#include "core/network/http_client.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// A large object read as several ranged GETs at once, each decrypted on its own thread and
// written at its own offset of the file. Only plain and V1 objects qualify: V2's footer seals a
// digest of the whole plaintext in order, so V2 stays one stream.
struct RangedDownload
{
    // The GET of the whole object (URL, headers, time-outs); a Range header is added per part.
    HttpRequest get;
    int fileDescriptor = -1;
    int streams = 4;
    std::optional<QByteArray> dataKey;
    CancelToken cancel;
    // Ciphertext bytes received over all parts; called from the part threads one at a time.
    std::function<void(qint64)> onProgress;
};

// Probes the object's first bytes with a ranged GET. When the service answers ranges and the
// object is plain or V1, reads it in parts and gives the probe's reply headers. Gives nothing, and
// has written nothing, when the object is not fit (no range support, V2, a size of its own).
// Throws as the single-stream download does: cancel, a short or wrong part, a failed seal.
std::optional<HttpHeaders> downloadInRanges(const RangedDownload &download);

} // namespace halvane
