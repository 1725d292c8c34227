#pragma once

namespace halvane {

// Initialises libsodium once per process, from any thread; later calls return at once.
// Throws CryptoError when the library cannot start (no entropy source, for example).
void ensureSodium();

} // namespace halvane
