/*
 * Registers the compiled-in asset resources at most once per process, whichever thread asks first.
 */
#include "core/resources/assets.h"

#include <QtGlobal>

#include <mutex>

// Stands outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void registerHalvaneAssets()
{
    Q_INIT_RESOURCE(halvane_assets);
}

namespace halvane {

void initAssets()
{
    static std::once_flag once;
    std::call_once(once, registerHalvaneAssets);
}

} // namespace halvane
