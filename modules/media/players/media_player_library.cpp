/*
 * Checks that the libmpv in use has the client API major version this build was compiled with,
 * then sets the numeric locale.
 */
#include "media/players/media_player_library.h"

#include <mpv/client.h>

#include <QtGlobal>

#include <clocale>
#include <mutex>
#include <stdexcept>
#include <string>

namespace halvane {

void initMediaPlayerLibrary()
{
    static std::once_flag once;
    // A call that throws does not use up the flag, so after a mismatch the next call checks and
    // throws again.
    std::call_once(once, [] {
        const unsigned long linked = mpv_client_api_version();
        if ((linked >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
            const std::string banner = "libmpv client API " + std::to_string(linked >> 16) + "."
                + std::to_string(linked & 0xffff) + " does not match the version this build expects ("
                + std::to_string(MPV_CLIENT_API_VERSION >> 16) + ".x)";
            qWarning("%s", banner.c_str());
            throw std::runtime_error(banner);
        }
        // libmpv refuses to create a player unless numbers are read the C way.
        std::setlocale(LC_NUMERIC, "C");
    });
}

} // namespace halvane
