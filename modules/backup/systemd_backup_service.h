#pragma once

#include "core/desktop/native_channel.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace halvane {

// The desktop's background backup: a systemd user timer that starts the screenless instance with
// "--background-service --run=backgroundFetch" every quarter of an hour, answering the foreground
// channel's calls ("isEnabled", "enable", "configure", "disable", "stop",
// "isIgnoringBatteryOptimizations"). The run's conditions live in the backup's own settings
// record, which the instance reads; "configure" only confirms the timer is there.
class SystemdBackupService : public NativeChannel
{
public:
    // unitFolder: the user's systemd unit folder; executable: the program the unit starts;
    // runCommand: runs systemctl (exit code), replaceable in tests.
    SystemdBackupService(QString unitFolder, QString executable,
        std::function<int(const QStringList &arguments)> runSystemctl = {});

    static QString defaultUnitFolder();
    static inline const QString kUnitName = QStringLiteral("halvane-backup");

    QString name() const override;
    QVariant invokeMethod(const QString &method, const QVariant &arguments = {}) override;

    QString servicePath() const;
    QString timerPath() const;
    // The unit texts written on "enable".
    QString serviceText() const;
    static QString timerText();

private:
    bool enable();
    bool disable();

    QString m_unitFolder;
    QString m_executable;
    std::function<int(const QStringList &)> m_systemctl;
};

} // namespace halvane
