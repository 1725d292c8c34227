/*
 * Folds a text into one signed 64-bit number; the unsigned products wrap by design, and an empty
 * text gives the start value, -3750763034362895579.
 */
#include "storage/object_store_id_hash.h"

#include <bit>

namespace halvane {

qint64 objectStoreIdHash(const QString &text)
{
    constexpr quint64 offsetBasis = 0xcbf29ce484222325ULL;
    constexpr quint64 prime = 0x100000001b3ULL;
    quint64 hash = offsetBasis;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        hash ^= quint64(unit >> 8);
        hash *= prime;
        hash ^= quint64(unit & 0xff);
        hash *= prime;
    }
    return std::bit_cast<qint64>(hash);
}

} // namespace halvane
