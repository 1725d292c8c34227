#pragma once

#include "backup/background_service/background_service_hooks.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace halvane {

class BackgroundChannelHandler;
class BackgroundChannelServer;
class BackgroundServiceState;

inline constexpr char kBackgroundServiceFlag[] = "--background-service";

// How the host reaches the instance:
//   halvane --background-service [--channel-socket=PATH] [--host-socket=PATH] [--run=METHOD]
// The instance answers the background channel at PATH (default: BackgroundChannelServer's
// per-user socket). When it is ready it sends {"method":"initialized","arguments":null} as one line
// to the host's socket when one is named, else writes that line to standard output.
// With --run, the instance answers that one call itself once it is ready (the desktop's timer
// starts it so) and ends: exit code 0 when the answer is true, 1 otherwise.
struct BackgroundServiceOptions
{
    QString channelSocket;
    QString hostSocket;
    QString runMethod;
};

bool isBackgroundServiceInvocation(int argc, char **argv);
BackgroundServiceOptions parseBackgroundServiceArguments(const QStringList &arguments);

// The screenless instance: its state, the channel's handler, installed before the preparation so
// that early calls are answered, and the preparation of settings, databases and credentials.
class BackgroundServiceInstance : public QObject
{
    Q_OBJECT

public:
    BackgroundServiceInstance(
        BackgroundServiceOptions options, BackgroundServiceHooks hooks, QObject *parent = nullptr);
    ~BackgroundServiceInstance() override;

    BackgroundServiceState &state() const { return *m_state; }

    // The entry: listens on the channel, prepares, then calls "initialized". False when the
    // channel could not be set up (nothing else is done then); a failed preparation leaves the
    // channel answering but sends no "initialized".
    bool nativeEntry();

    bool prepared() const { return m_prepared; }
    // The handler of the channel, for the one call of --run.
    BackgroundChannelHandler &handler() const { return *m_handler; }

private:
    // Throws what ends the preparation.
    void prepareBackgroundState();
    void sendInitialized();

    BackgroundServiceOptions m_options;
    BackgroundServiceHooks m_hooks;
    std::unique_ptr<BackgroundServiceState> m_state;
    std::unique_ptr<BackgroundChannelHandler> m_handler;
    std::unique_ptr<BackgroundChannelServer> m_server;
    bool m_prepared = false;
};

// The second entry of the executable: call it from main, before any application object exists,
// when isBackgroundServiceInvocation says so. Runs until the process is told to end (SIGTERM or
// SIGINT); gives the exit code.
int runBackgroundService(int argc, char **argv, BackgroundServiceHooks hooks = {});

} // namespace halvane
