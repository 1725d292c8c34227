#pragma once

#include "core/logging/log_level.h"
#include "core/logging/log_record.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace halvane {

// Names of the system's loggers. A sync task logs under its own id ("sync-…").
inline constexpr char kInstanceLoggerName[] = "instance";
inline constexpr char kBackgroundServiceLoggerName[] = "BackgroundService";
inline constexpr char kBackupLoggerName[] = "Backup";
inline constexpr char kRcloneLoggerName[] = "rclone";
inline constexpr char kTrayLoggerName[] = "tray";
// The URL router writes a record per navigation under this name; the logs table drops them.
inline constexpr char kRouterLoggerName[] = "router";

// A named logger in a dotted hierarchy ("a.b" is a child of "a"; every name is below the root).
// Loggers live as long as the process and may be used from any thread. A logger without a level
// of its own uses its parent's; the root's is INFO. Every record that passes its logger's level is
// handed to the listeners of the root, after its texts went through redactSecrets.
class Logger
{
public:
    using Listener = std::function<void(const LogRecord &)>;

    static Logger &root();
    static Logger &get(const QString &fullName);

    QString fullName() const { return m_fullName; }
    Logger *parent() const { return m_parent; }

    // std::nullopt: inherit the parent's level (the root cannot inherit and stays at its level).
    void setLevel(std::optional<int> level);
    std::optional<int> level() const;
    int effectiveLevel() const;
    bool isLoggable(int level) const;

    void log(int level, const QString &message, const QString &error = {}, const QString &stackTrace = {});
    void finest(const QString &message) { log(LogLevel::Finest, message); }
    void finer(const QString &message) { log(LogLevel::Finer, message); }
    void fine(const QString &message) { log(LogLevel::Fine, message); }
    void config(const QString &message) { log(LogLevel::Config, message); }
    void info(const QString &message) { log(LogLevel::Info, message); }
    void warning(const QString &message, const QString &error = {}, const QString &stackTrace = {})
    {
        log(LogLevel::Warning, message, error, stackTrace);
    }
    void severe(const QString &message, const QString &error = {}, const QString &stackTrace = {})
    {
        log(LogLevel::Severe, message, error, stackTrace);
    }

    // Listeners of the root record stream; called on the thread that logs.
    static int subscribe(Listener listener);
    static void unsubscribe(int subscription);

    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

private:
    Logger(QString fullName, Logger *parent);

    static constexpr int kInherit = -1;

    QString m_fullName;
    Logger *m_parent;
    std::atomic<int> m_level { kInherit };
};

} // namespace halvane
