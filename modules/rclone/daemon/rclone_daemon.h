#pragma once

#include "rclone/daemon/rclone_daemon_info.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

namespace halvane {

struct RcloneDaemonSettings
{
    // The rclone executable; empty: "rclone" on PATH.
    QString program;
    // Our own configuration file (made 0600); empty: "rclone.conf" in the application-data folder.
    QString configPath;
    // rclone's cache folder; empty: "rclone" in the application's cache folder.
    QString cacheDir;
    std::chrono::milliseconds startTimeout { std::chrono::seconds(10) };
    // Keep the configuration file encrypted with rclone's own configuration encryption, its
    // password in the secure store (rcloneConfigPasswordFromSecureStore) and handed to the daemon
    // in its environment. Without a working secure store the file stays plain, as before.
    bool encryptConfig = false;
};

// What a daemon is started with and keeps for its life: rclone makes its HTTP transport once, with
// the user agent and trusted certificate of that moment, whatever later calls ask for.
struct RcloneLaunchOptions
{
    QString userAgent;
    QString caCertPath; // empty: none
    QString caCertStamp; // the file's time and size, so that a replaced file counts as a change

    bool operator==(const RcloneLaunchOptions &) const = default;
};

// How to reach one running daemon.
struct RcloneEndpoint
{
    QByteArray baseUrl; // "http://127.0.0.1:PORT/"
    QByteArray authorization; // the Authorization header's value
    RcloneDaemonInfo info;
    RcloneLaunchOptions launch;
    quint64 generation = 0; // grows with every start
    qint64 pid = 0;
};

// The one rclone remote-control daemon of the process ("rclone rcd" on a loopback port), shared by
// every worker's bridge. Started on first use, started again when it has died, stopped at exit.
// Its credentials reach it through the environment only, never the command line.
class RcloneDaemon
{
public:
    static RcloneDaemon &instance();

    ~RcloneDaemon();
    RcloneDaemon(const RcloneDaemon &) = delete;
    RcloneDaemon &operator=(const RcloneDaemon &) = delete;

    // Applies from the next start; tests point it at their own folders.
    void setSettings(const RcloneDaemonSettings &settings);
    // With the default paths filled in.
    RcloneDaemonSettings settings() const;
    // Only RcloneDaemonSettings::encryptConfig, from the next start (set by the app's entries).
    void setEncryptConfig(bool encrypt);

    // The running daemon, started (again) when needed, and started anew when it runs with other
    // launch options - once no job of it is running, so that a settings change never kills a
    // transfer. Blocks; throws RcloneError when rclone cannot be started. Safe from any thread.
    std::shared_ptr<const RcloneEndpoint> ensureRunning(const RcloneLaunchOptions &wanted);
    // The running daemon whatever its options, or one started with none.
    std::shared_ptr<const RcloneEndpoint> ensureRunning();

    // After a transport failure: whether that daemon has ended, waiting at most `grace` for the
    // end to show.
    bool hasEnded(quint64 generation, std::chrono::milliseconds grace);

    // The running daemon's process id, 0 when none runs.
    qint64 pid() const;

    // Stops the daemon (SIGTERM, then SIGKILL after a few seconds). The next call starts it again.
    void stop();

private:
    RcloneDaemon();
    struct Process;
    std::shared_ptr<const RcloneEndpoint> start(const RcloneLaunchOptions &launch);
    std::shared_ptr<const RcloneEndpoint> runningEndpoint() const;

    mutable std::mutex m_mutex;
    RcloneDaemonSettings m_settings;
    std::shared_ptr<Process> m_process;
    std::shared_ptr<const RcloneEndpoint> m_endpoint;
    quint64 m_generation = 0;
    std::mutex m_startMutex;
    // While jobs keep a daemon with old options busy, its restart is not asked again before this.
    std::chrono::steady_clock::time_point m_restartDeferredUntil;
};

} // namespace halvane
