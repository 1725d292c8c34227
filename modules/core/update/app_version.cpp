#include "core/update/app_version.h"

namespace halvane {

QString appVersion()
{
    return QStringLiteral(HALVANE_VERSION);
}

QString productName()
{
    return QStringLiteral("Halvane");
}

} // namespace halvane
