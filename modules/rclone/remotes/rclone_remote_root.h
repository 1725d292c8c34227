#pragma once

#include <QString>

namespace halvane {

// A bare remote name becomes its root ("work" gives "work:"); a remote path ("work:docs") or a
// local absolute path ("/home/a") stays as it is.
QString rcloneRemoteRoot(const QString &remote);

} // namespace halvane
