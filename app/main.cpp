#include "app_context.h"
#include "background_instance.h"
#include "ui_startup.h"

#include "backup/background_service/background_service_entry.h"
#include "core/desktop/single_instance.h"
#include "core/logging/crash_reporter.h"
#include "core/startup/startup_arguments.h"
#include "core/update/app_version.h"
#include "rclone/daemon/rclone_daemon.h"
#include "shell/ui/window/root_window.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Both entries keep the app's rclone configuration encrypted while the secure store works.
    halvane::RcloneDaemon::instance().setEncryptConfig(true);

    // The screenless background-service instance is a second entry of the same program.
    if (halvane::isBackgroundServiceInvocation(argc, argv))
        return halvane::runBackgroundInstance(argc, argv);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setApplicationName(halvane::productName());
    QApplication::setApplicationVersion(halvane::appVersion());

    halvane::AppContext context;
    context.commandLineArguments = QApplication::arguments();

    // One instance per user: a second start hands its arguments (a link, a path) to the first.
    halvane::SingleInstance instance;
    const auto role = instance.start(halvane::withAbsolutePaths(context.commandLineArguments.mid(1)));
    if (role == halvane::SingleInstance::Role::forwarded)
        return 0;
    if (role == halvane::SingleInstance::Role::primary)
        context.singleInstance = &instance;
    halvane::CrashReporter::configure(halvane::CrashReporter::defaultOptions());

    try {
        halvane::buildUiStartupSequence(context).run();
    } catch (const std::exception &error) {
        halvane::writeConsoleLine(QString::fromUtf8(error.what()));
        return 1;
    }
    return app.exec();
}
