// Shared main of every test binary: a private HOME, XDG folders and temporary root,
// the machine's AWS_CA_BUNDLE removed (it breaks rclone's S3 remotes), and an
// offscreen QApplication so that widget and signal tests run without a display.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/halvane-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    const QByteArray base = root.path().toUtf8();
    const auto sub = [&](const char *name) {
        const QByteArray path = base + '/' + name;
        QDir().mkpath(QString::fromUtf8(path));
        return path;
    };
    qputenv("HALVANE_TEST_ROOT", base);
    qputenv("HOME", sub("home"));
    const QByteArray runtime = sub("runtime");
    QFile::setPermissions(
        QString::fromUtf8(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("XDG_CONFIG_HOME", sub("home/.config"));
    qputenv("XDG_DATA_HOME", sub("home/.local/share"));
    qputenv("XDG_CACHE_HOME", sub("home/.cache"));
    qputenv("TMPDIR", sub("tmp"));
    qunsetenv("AWS_CA_BUNDLE");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Halvane"));
    QApplication::setApplicationName(QStringLiteral("Halvane"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test left running ends, and its queued continuations run, before the application
    // goes: destroyed with it, they would finish their futures into continuations without a context.
    QThreadPool::globalInstance()->waitForDone(30000);
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return result;
}
