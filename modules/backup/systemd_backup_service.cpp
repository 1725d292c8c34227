#include "backup/systemd_backup_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace halvane {

namespace {

int runSystemctlUser(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("systemctl"), QStringList { QStringLiteral("--user") } + arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool writeText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

// systemd splits ExecStart on spaces and treats % and \ specially: quote the path.
QString quotedForUnit(const QString &path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

SystemdBackupService::SystemdBackupService(
    QString unitFolder, QString executable, std::function<int(const QStringList &)> runSystemctl)
    : m_unitFolder(std::move(unitFolder))
    , m_executable(std::move(executable))
    , m_systemctl(runSystemctl ? std::move(runSystemctl) : runSystemctlUser)
{ }

QString SystemdBackupService::defaultUnitFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/systemd/user");
}

QString SystemdBackupService::name() const
{
    return QString::fromLatin1(kForegroundChannel);
}

QString SystemdBackupService::servicePath() const
{
    return m_unitFolder + QLatin1Char('/') + kUnitName + QStringLiteral(".service");
}

QString SystemdBackupService::timerPath() const
{
    return m_unitFolder + QLatin1Char('/') + kUnitName + QStringLiteral(".timer");
}

QString SystemdBackupService::serviceText() const
{
    return QStringLiteral("[Unit]\nDescription=Halvane photo backup\n\n[Service]\nType=oneshot\nExecStart=")
        + quotedForUnit(m_executable) + QStringLiteral(" --background-service --run=backgroundFetch\n");
}

QString SystemdBackupService::timerText()
{
    return QStringLiteral(
        "[Unit]\nDescription=Halvane photo backup, every quarter of an hour\n\n[Timer]\n"
        "OnBootSec=5min\nOnUnitActiveSec=15min\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n");
}

bool SystemdBackupService::enable()
{
    if (!QDir().mkpath(m_unitFolder))
        return false;
    if (!writeText(servicePath(), serviceText()) || !writeText(timerPath(), timerText()))
        return false;
    m_systemctl({ QStringLiteral("daemon-reload") });
    return m_systemctl(
               { QStringLiteral("enable"), QStringLiteral("--now"), kUnitName + QStringLiteral(".timer") })
        == 0;
}

bool SystemdBackupService::disable()
{
    if (QFileInfo::exists(timerPath()))
        m_systemctl(
            { QStringLiteral("disable"), QStringLiteral("--now"), kUnitName + QStringLiteral(".timer") });
    const bool removed = (!QFileInfo::exists(timerPath()) || QFile::remove(timerPath()))
        && (!QFileInfo::exists(servicePath()) || QFile::remove(servicePath()));
    m_systemctl({ QStringLiteral("daemon-reload") });
    return removed;
}

QVariant SystemdBackupService::invokeMethod(const QString &method, const QVariant &arguments)
{
    (void)arguments;
    if (method == QLatin1String("isEnabled"))
        return QFileInfo::exists(timerPath()) && QFileInfo::exists(servicePath());
    if (method == QLatin1String("enable"))
        return enable();
    if (method == QLatin1String("configure"))
        return QFileInfo::exists(timerPath());
    if (method == QLatin1String("disable"))
        return disable();
    if (method == QLatin1String("stop"))
        return m_systemctl({ QStringLiteral("stop"), kUnitName + QStringLiteral(".service") }) == 0;
    // A desktop has no battery optimisation that stops background work.
    if (method == QLatin1String("isIgnoringBatteryOptimizations"))
        return true;
    throw NativeChannelError(("No method " + method + " on " + name()).toStdString());
}

} // namespace halvane
