/*
 * Keeps one process-wide tree of named loggers and one list of listeners, both in a registry
 * guarded by a mutex. A record must first pass the level found by walking up from its logger to
 * the nearest one that has a level. Its texts are then redacted and it goes to the listeners in
 * turn, on the calling thread. The list is swapped rather than edited, so delivery runs without
 * the lock.
 */
#include "core/logging/logger.h"

#include "core/network/redaction.h"

#include <QHash>
#include <QMutex>

#include <chrono>
#include <memory>
#include <vector>

namespace halvane {

namespace {

struct Subscription
{
    int id;
    Logger::Listener listener;
};
using SubscriptionList = std::vector<Subscription>;

struct Registry
{
    QMutex mutex;
    QHash<QString, Logger *> loggers;
    // Replaced whole on every change, so that logging threads read a list nobody edits.
    std::shared_ptr<const SubscriptionList> subscriptions = std::make_shared<SubscriptionList>();
    int nextSubscription = 1;
};

Registry &registry()
{
    static Registry *instance = new Registry; // loggers outlive every static destructor
    return *instance;
}

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

Logger::Logger(QString fullName, Logger *parent)
    : m_fullName(std::move(fullName))
    , m_parent(parent)
{ }

Logger &Logger::root()
{
    static Logger *rootLogger = [] {
        auto *logger = new Logger(QString(), nullptr);
        // Set before the pointer is handed out, so that a walk up the parents ends here with a
        // value.
        logger->m_level = LogLevel::Info;
        return logger;
    }();
    return *rootLogger;
}

Logger &Logger::get(const QString &fullName)
{
    if (fullName.isEmpty())
        return root();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (Logger *existing = r.loggers.value(fullName))
        return *existing;
    Logger *parent = &root();
    const qsizetype dot = fullName.lastIndexOf(QLatin1Char('.'));
    // The mutex is not recursive and get() locks it again for the parent, so it is released first.
    // Another thread may add the same name meanwhile, hence the second lookup. Asking for "a.b.c"
    // creates "a", then "a.b", then itself; a leading dot, as in ".x", gives the root as parent.
    if (dot > 0) {
        lock.unlock();
        parent = &get(fullName.left(dot));
        lock.relock();
        if (Logger *existing = r.loggers.value(fullName))
            return *existing;
    }
    auto *logger = new Logger(fullName, parent);
    r.loggers.insert(fullName, logger);
    return *logger;
}

void Logger::setLevel(std::optional<int> level)
{
    if (!m_parent && !level)
        return;
    m_level = level.value_or(kInherit);
}

std::optional<int> Logger::level() const
{
    const int value = m_level;
    if (value == kInherit)
        return std::nullopt;
    return value;
}

int Logger::effectiveLevel() const
{
    for (const Logger *logger = this; logger; logger = logger->m_parent) {
        const int value = logger->m_level;
        if (value != kInherit)
            return value;
    }
    return LogLevel::Info;
}

bool Logger::isLoggable(int level) const
{
    return level >= effectiveLevel();
}

void Logger::log(int level, const QString &message, const QString &error, const QString &stackTrace)
{
    // Checked before anything is built, so a dropped record costs no redaction.
    if (!isLoggable(level))
        return;
    LogRecord record;
    record.level = level;
    record.message = redactSecrets(message);
    record.loggerName = m_fullName;
    record.timeUs = nowUs();
    record.error = redactSecrets(error);
    record.stackTrace = redactSecrets(stackTrace);

    // Only the pointer is taken under the lock, so a listener may itself log, subscribe or
    // unsubscribe without a deadlock. The list lives until the loop ends; a listener removed
    // meanwhile can still receive this record.
    std::shared_ptr<const SubscriptionList> listeners;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        listeners = r.subscriptions;
    }
    for (const Subscription &s : *listeners)
        s.listener(record);
}

int Logger::subscribe(Listener listener)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    auto next = std::make_shared<SubscriptionList>(*r.subscriptions);
    const int id = r.nextSubscription++;
    next->push_back({ id, std::move(listener) });
    r.subscriptions = std::move(next);
    return id;
}

// Ids count up from 1, which leaves 0 free to mean no subscription. An unknown id removes nothing.
void Logger::unsubscribe(int subscription)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    auto next = std::make_shared<SubscriptionList>();
    for (const Subscription &s : *r.subscriptions) {
        if (s.id != subscription)
            next->push_back(s);
    }
    r.subscriptions = std::move(next);
}

} // namespace halvane
