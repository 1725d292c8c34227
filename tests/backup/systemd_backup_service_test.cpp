// The desktop's background backup: the systemd user units, checked by systemd-analyze, and the
// foreground channel's answers.
#include "backup/systemd_backup_service.h"
#include "core/desktop/native_channel_foreground.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

// Walks one client through the whole life of the units in order: not enabled, enabled, configured,
// disabled, then an enable that is refused. Each step builds on the state the one before it left
// on disk.
TEST(SystemdBackupService, EnableWritesUnitsThatSystemdAcceptsAndDisableRemovesThem)
{
    const QString folder = makeTempDir(QStringLiteral("units"));
    // The space in the program name makes the service unit carry a path that needs quoting;
    // systemd-analyze below checks the result. The file also has to exist and be executable, since
    // verify looks at the command as well.
    const QString program = makeTempDir(QStringLiteral("bin")) + QStringLiteral("/hal vane");
    writeFile(program, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QList<QStringList> calls;
    int answer = 0;
    // Stands in for systemctl: it records the arguments and returns the current value of answer as
    // the exit code. Both are captured by reference, so changing answer later changes what every
    // following call reports.
    auto service = std::make_shared<SystemdBackupService>(folder, program, [&](const QStringList &arguments) {
        calls.append(arguments);
        return answer;
    });
    ForegroundServiceClient client(service, [] { return std::optional<qint64>(1); });

    EXPECT_FALSE(client.foregroundServiceIsEnabled());
    EXPECT_FALSE(client.foregroundServiceConfigure(true, false, true, 50000));
    ASSERT_TRUE(client.foregroundServiceEnable());
    EXPECT_TRUE(client.foregroundServiceIsEnabled());
    EXPECT_TRUE(client.foregroundServiceConfigure(true, false, true, 50000));
    EXPECT_TRUE(client.foregroundServiceIgnoresBatteryOptimizations());
    EXPECT_TRUE(calls.contains(QStringList { QStringLiteral("enable"), QStringLiteral("--now"), QStringLiteral("halvane-backup.timer") }));
    EXPECT_TRUE(readFile(service->servicePath()).contains("--background-service --run=backgroundFetch"));

    // Where systemd-analyze is not installed this check is skipped and the rest of the test still
    // counts.
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (!analyze.isEmpty()) {
        const ProcessResult verified
            = runProcess(analyze, { QStringLiteral("verify"), service->servicePath(), service->timerPath() });
        EXPECT_EQ(verified.exitCode, 0) << verified.err.toStdString();
    }

    ASSERT_TRUE(client.foregroundServiceDisable());
    EXPECT_FALSE(QFileInfo::exists(service->timerPath()));
    EXPECT_FALSE(QFileInfo::exists(service->servicePath()));
    EXPECT_FALSE(client.foregroundServiceIsEnabled());

    // systemctl refusing (no user session): enable answers false.
    answer = 1;
    EXPECT_FALSE(client.foregroundServiceEnable());
}
