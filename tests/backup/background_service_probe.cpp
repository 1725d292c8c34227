// The background-service entry with stand-ins for the backup and sync work, for the process test:
//   background_service_probe --background-service [--channel-socket=PATH] [--host-socket=PATH]
// HALVANE_PROBE_BACKUP: "true" (default) or "false" is the pass's result, "throw" fails it.
// HALVANE_PROBE_SYNC: "ok" (default) or "fail".
#include "backup/background_service/background_service_entry.h"
#include "backup/background_service/background_service_state.h"
#include "core/startup/startup_sequence.h"

#include <QFuture>
#include <QThread>
#include <QtConcurrent>

#include <stdexcept>

using namespace halvane;

int main(int argc, char **argv)
{
    const QByteArray backup = qgetenv("HALVANE_PROBE_BACKUP");
    const QByteArray sync = qgetenv("HALVANE_PROBE_SYNC");
    BackgroundServiceHooks hooks;
    hooks.prepareBackup = [](BackgroundServiceState &state) {
        writeConsoleLine(QStringLiteral("backup prepared for ")
            + state.currentProfile()->rcloneRemoteName.value_or(QString()));
    };
    hooks.runBackupPass
        = [backup](BackgroundServiceState &, const StorageProfile &, CancelToken) -> QFuture<bool> {
        if (backup == "throw")
            throw std::runtime_error("no photo library");
        const bool result = backup != "false";
        return QtConcurrent::run([result] {
            QThread::msleep(100);
            return result;
        });
    };
    hooks.runDueSyncTasks = [sync]() -> QFuture<void> {
        if (sync == "fail")
            return QtFuture::makeExceptionalFuture(
                std::make_exception_ptr(std::runtime_error("sync table missing")));
        return QtFuture::makeReadyFuture();
    };
    return runBackgroundService(argc, argv, hooks);
}
