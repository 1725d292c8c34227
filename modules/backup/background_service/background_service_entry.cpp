/*
 * Starts and ends the process that runs backups without a window. runBackgroundService sets up the
 * application object and signal handling, then enters nativeEntry from the event loop. There the
 * state, handler and server are built in that order and the channel is opened before preferences,
 * settings, profiles, the log database and the asset store are loaded. Preparation that ends
 * without an exception is announced with the initialized call. With --run, one method is called
 * directly on the handler and its answer becomes the exit code.
 */
#include "backup/background_service/background_service_entry.h"

#include "backup/background_service/background_channel_handler.h"
#include "backup/background_service/background_channel_server.h"
#include "backup/background_service/background_service_state.h"
#include "core/resources/app_directories.h"
#include "core/settings/app_settings.h"
#include "core/update/app_version.h"
#include "core/util/await_future.h"
#include "core/logging/log_level.h"
#include "core/logging/logger.h"
#include "core/logging/logging.h"
#include "core/settings/preferences_store.h"
#include "core/startup/startup_sequence.h"
#include "core/network/trusted_ca_context.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_state.h"
#include "profiles/profile_store.h"
#include "storage/object_store.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrent>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace halvane {

namespace {

Logger &serviceLog()
{
    return Logger::get(QString::fromLatin1(kBackgroundServiceLoggerName));
}

// Read end first, write end second. It is global because a signal handler receives no context
// pointer, and -1 marks a pipe not yet made.
int quitPipe[2] = { -1, -1 };

// Limited to write(), which may be called from a signal handler, while quitting Qt may not. A
// failed write on a full pipe loses nothing, since the bytes already there wake the notifier.
void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so that the channel's socket file is removed and the
// named lock released on the way out.
std::unique_ptr<QSocketNotifier> quitOnSignals()
{
    // The pipe is made once and reused by later calls. O_NONBLOCK keeps the signal handler from
    // blocking on a full pipe and lets the draining loop below end when the pipe is empty.
    if (quitPipe[0] < 0 && ::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    auto notifier = std::make_unique<QSocketNotifier>(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char byte;
        // Empties the pipe, so several signals in quick succession lead to one wake-up and the
        // notifier does not fire again for old bytes.
        while (::read(quitPipe[0], &byte, 1) > 0) { }
        QCoreApplication::quit();
    });
    return notifier;
}

} // namespace

// Works on the raw arguments because it is asked before an application object exists; index 0 is
// the program name and is skipped.
bool isBackgroundServiceInvocation(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kBackgroundServiceFlag) == 0)
            return true;
    }
    return false;
}

// Arguments that match no prefix are ignored, and the last of several equal options wins. For
// example, --run=runSyncJobs loses its first six characters and leaves runSyncJobs.
BackgroundServiceOptions parseBackgroundServiceArguments(const QStringList &arguments)
{
    BackgroundServiceOptions options;
    const QString channel = QStringLiteral("--channel-socket=");
    const QString host = QStringLiteral("--host-socket=");
    const QString run = QStringLiteral("--run=");
    for (const QString &argument : arguments) {
        if (argument.startsWith(channel))
            options.channelSocket = argument.mid(channel.size());
        else if (argument.startsWith(host))
            options.hostSocket = argument.mid(host.size());
        else if (argument.startsWith(run))
            options.runMethod = argument.mid(run.size());
    }
    return options;
}

BackgroundServiceInstance::BackgroundServiceInstance(
    BackgroundServiceOptions options, BackgroundServiceHooks hooks, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_hooks(std::move(hooks))
{ }

BackgroundServiceInstance::~BackgroundServiceInstance()
{
    // The server's callback holds a plain pointer to the handler, so the server must go first.
    m_server.reset();
    m_handler.reset();
    // The settings object is a child of this instance and is deleted after this body, so the
    // global pointer is cleared first. The parent check leaves a settings object of another owner
    // in place.
    if (AppSettings::instance() && AppSettings::instance()->parent() == this)
        AppSettings::setInstance(nullptr);
}

bool BackgroundServiceInstance::nativeEntry()
{
    m_state = std::make_unique<BackgroundServiceState>();
    m_handler = std::make_unique<BackgroundChannelHandler>(m_state.get(), m_hooks);
    BackgroundChannelHandler *handler = m_handler.get();
    m_server = std::make_unique<BackgroundChannelServer>(
        [handler](const QString &method, const QJsonValue &arguments) {
            return handler->handleBackgroundChannelCall(method, arguments);
        });
    const QString socketPath = m_options.channelSocket.isEmpty()
        ? BackgroundChannelServer::defaultSocketPath()
        : m_options.channelSocket;
    if (!m_server->listen(socketPath)) {
        writeConsoleLine(QStringLiteral("Failed to open the background channel. ") + m_server->errorText());
        return false;
    }

    try {
        prepareBackgroundState();
    } catch (...) {
        writeConsoleLine(
            QStringLiteral("Failed to prepare the background service. ") + currentExceptionText());
        // Still true: the channel is open and the event loop goes on, but m_prepared stays false
        // and the host is not told that the instance is ready.
        return true;
    }
    m_prepared = true;
    sendInitialized();
    return true;
}

void BackgroundServiceInstance::prepareBackgroundState()
{
    const std::shared_ptr<PreferencesStore> preferences = openPreferencesWithRecovery();

    auto *settings = new AppSettings(this);
    AppSettings::setInstance(settings);
    settings->loadAppSettings(preferences);
    awaitFuture(settings->loadEncryptedSettings());
    // The store calls block; the channel keeps answering meanwhile.
    const ProfileStore::Selection selection
        = awaitFuture(QtConcurrent::run([] { return ProfileStore().loadSelection(); }));
    ProfileState::instance().setProfilesAndCurrent(selection.profiles, selection.current);
    // Backup runs take their profile from this state, not from ProfileState, so both must be given
    // the same selection.
    m_state->setCurrentProfile(selection.current);

    // A database that cannot be opened does not end the preparation; the pointer stays null and
    // logging is set up with that.
    std::shared_ptr<LogDatabase> database;
    try {
        database = openAppDatabase(appSupportFolder());
    } catch (...) {
        writeConsoleLine(QStringLiteral("Failed to open the app database. ") + currentExceptionText());
    }
    initLogsDatabase(database, minimumLogLevel(settings->debugLogsEnabled()));

    const std::optional<StorageProfile> profile = m_state->currentProfile();
    if (!profile) {
        serviceLog().warning(QStringLiteral("Missing credentials, cancelling backup."));
        // This is an ordinary return, not a failure: initialized is still sent, and later channel
        // calls are answered false by the handler's first check.
        m_state->setCancelled(true);
        return;
    }

    serviceLog().info(QStringLiteral("App state prepare"));
    const QString storeId = profileIdWithoutEncryptionKey(*profile);
    // Awaited so that the store is open before prepareBackup runs; an exception from the worker
    // ends the preparation.
    awaitFuture(QtConcurrent::run([storeId] { openUploadedAssetStore(appSupportFolder(), storeId); }));
    const auto pem = preferences->getString(QStringLiteral("customSSLCertificateAuthority"));
    if (pem && !pem->isEmpty())
        TrustedCaContext::install(std::make_shared<TrustedCaContext>(*pem));
    // Last, because the hook relies on the profile, the store and any custom certificate authority
    // set up above.
    if (m_hooks.prepareBackup)
        m_hooks.prepareBackup(*m_state);
    serviceLog().info(QStringLiteral("App state ready"));
}

void BackgroundServiceInstance::sendInitialized()
{
    if (m_options.hostSocket.isEmpty()) {
        writeConsoleLine(QString::fromUtf8(BackgroundChannelServer::initializedLine().trimmed()));
        return;
    }
    // The answer is not awaited; a host that is not listening is only noted.
    if (!BackgroundChannelServer::sendInitialized(m_options.hostSocket))
        writeConsoleLine(QStringLiteral("Failed to reach the host at ") + m_options.hostSocket);
}

int runBackgroundService(int argc, char **argv, BackgroundServiceHooks hooks)
{
    std::unique_ptr<QCoreApplication> ownApplication;
    if (!QCoreApplication::instance())
        ownApplication = std::make_unique<QCoreApplication>(argc, argv);
    // The names must be set before the instance exists, since standard folders such as the default
    // socket's fallback are derived from them.
    QCoreApplication::setOrganizationName(QStringLiteral("Halvane"));
    QCoreApplication::setApplicationName(productName());
    QCoreApplication::setApplicationVersion(appVersion());
    const auto quitNotifier = quitOnSignals();

    BackgroundServiceInstance instance(
        parseBackgroundServiceArguments(QCoreApplication::arguments()), std::move(hooks));
    const QString runMethod = parseBackgroundServiceArguments(QCoreApplication::arguments()).runMethod;
    // Deferred until exec() is running, because an exit() requested before the event loop starts
    // has no effect. Code 2 stands for a channel that could not be opened, apart from 0 and 1 for
    // the answer of --run.
    QTimer::singleShot(0, &instance, [&instance, runMethod] {
        if (!instance.nativeEntry()) {
            QCoreApplication::exit(2);
            return;
        }
        if (runMethod.isEmpty())
            return;
        instance.handler()
            .handleBackgroundChannelCall(runMethod, QJsonValue())
            .then(&instance, [](bool answer) { QCoreApplication::exit(answer ? 0 : 1); })
            .onFailed(&instance, [] { QCoreApplication::exit(1); });
    });
    return QCoreApplication::exec();
}

} // namespace halvane
