#include "rclone/daemon/rclone_worker.h"

namespace halvane {

QThreadPool *rcloneWorkerPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("rclone workers"));
        p->setMaxThreadCount(16);
        // Idle workers keep their bridge, and its connection, for a while.
        p->setExpiryTimeout(60000);
        return p;
    }();
    return pool;
}

} // namespace halvane
