// A stand-in for a start of the application, for the single-instance test:
//   single_instance_probe SOCKET_PATH [ARGUMENTS...]
// Prints "primary" and then "received <arguments as JSON>" when it is the first start (ending
// after one message, or with code 3 after 20 s), "forwarded" when another start took the
// arguments, "standalone" when no socket could be set up.
#include "core/desktop/single_instance.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

using halvane::SingleInstance;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    SingleInstance instance(args.takeFirst());
    switch (instance.start(args)) {
    case SingleInstance::Role::forwarded:
        std::puts("forwarded");
        return 0;
    case SingleInstance::Role::standalone:
        std::puts("standalone");
        return 4;
    case SingleInstance::Role::primary:
        break;
    }
    std::puts("primary");
    std::fflush(stdout);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &app, [](const QStringList &received) {
        const QByteArray json
            = QJsonDocument(QJsonArray::fromStringList(received)).toJson(QJsonDocument::Compact);
        std::printf("received %s\n", json.constData());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(20'000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}
