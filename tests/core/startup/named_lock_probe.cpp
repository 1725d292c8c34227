// A second process for the named-lock test:
//   named_lock_probe LOCK_PATH TIMEOUT_MS HOLD_MS
// Acquires the lock (retrying every second), prints "acquired" or "timeout", then holds the lock
// for HOLD_MS (a negative value: until killed) and ends.
#include "core/startup/named_lock.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace halvane;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    LockHolder holder(args[1]);
    const int holdMs = args[3].toInt();
    acquireLock(&holder, std::chrono::milliseconds(args[2].toInt()))
        .then(&app, [&holder, holdMs](bool taken) {
            std::puts(taken ? "acquired" : "timeout");
            std::fflush(stdout);
            if (!taken) {
                QCoreApplication::exit(1);
                return;
            }
            if (holdMs >= 0) {
                QTimer::singleShot(holdMs, [&holder] {
                    releaseLock(holder);
                    std::puts("released");
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        });
    return app.exec();
}
