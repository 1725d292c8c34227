/*
 * Opens the application database, keeps it process-wide and connects the logger stream to the
 * console and the logs table. Start-up opens the database first and passes it to the subscription
 * step, which also trims the table. One state object under a mutex holds the database pointers,
 * the subscription id and whether set-up finished; a Qt post routine takes these down when the
 * application object is destroyed.
 */
#include "core/logging/logging.h"

#include "core/util/private_folder.h"

#include "core/logging/crash_reporter.h"
#include "core/logging/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

#include <cstdio>
#include <stdexcept>

namespace halvane {

namespace {

struct LoggingState
{
    QMutex mutex;
    std::shared_ptr<LogDatabase> appDatabase;
    std::shared_ptr<LogDatabase> logsDatabase;
    int subscription = 0;
    // Set only once the trim has succeeded, so a failed set-up can be run again.
    bool done = false;
};

LoggingState &state()
{
    static LoggingState *instance = [] {
        auto *created = new LoggingState;
        // The database thread ends while Qt is still there, not in static destruction.
        qAddPostRoutine([] {
            LoggingState &s = state();
            QMutexLocker lock(&s.mutex);
            // The listener holds a database reference of its own, so it must go too before the
            // resets can release the last one. A caller still holding the pointer keeps the
            // database open.
            if (s.subscription)
                Logger::unsubscribe(s.subscription);
            s.subscription = 0;
            s.appDatabase.reset();
            s.logsDatabase.reset();
        });
        return created;
    }();
    return *instance;
}

void writeLine(const QString &line)
{
    // Text and line break go out in one write, so lines from different threads stay whole. The
    // flush makes them appear at once even when the output is a pipe.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString exceptionText()
{
    // Rethrows the exception being handled to learn its type. Call this only inside a catch block:
    // with no current exception the bare throw ends the process.
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void reportStartupFailure(const QString &text)
{
    writeLine(text);
    CrashReporter::reportMessage(text);
}

} // namespace

std::shared_ptr<LogDatabase> openAppDatabase(const QString &supportFolder)
{
    if (supportFolder.isEmpty())
        throw std::runtime_error("Unable to get application support directory");
    ensurePrivateFolder(supportFolder);
    // Opened before the mutex is taken, so appDatabase() does not wait for the file.
    auto database
        = LogDatabase::open(QDir(supportFolder).filePath(QString::fromLatin1(kAppDatabaseFileName)));
    QMutexLocker lock(&state().mutex);
    state().appDatabase = database;
    return database;
}

std::shared_ptr<LogDatabase> appDatabase()
{
    QMutexLocker lock(&state().mutex);
    return state().appDatabase;
}

void initLogsDatabase(const std::shared_ptr<LogDatabase> &database, int minimumLevel)
{
    LoggingState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.done)
        return;
    if (!database)
        throw std::runtime_error("The application database is not open");
    s.logsDatabase = database;
    // After a failed trim the earlier listener is still subscribed; without this a retry would
    // print and store each record twice.
    if (s.subscription)
        Logger::unsubscribe(s.subscription);
    Logger::get(QString::fromLatin1(kInstanceLoggerName)).setLevel(minimumLevel);
    // The listener holds the database, so rows can be queued until the process ends.
    std::shared_ptr<LogDatabase> target = database;
    s.subscription = Logger::subscribe([target](const LogRecord &record) {
        if (record.loggerName == QLatin1String(kRouterLoggerName))
            return;
        writeLine(formatLogConsoleLine(record));
        target->insert(record);
    });
    // The mutex stays locked during the trim, so a second caller waits and then finds the work
    // done. The listener does not use this mutex, so other threads can keep logging.
    database->trim().waitForFinished();
    s.done = true;
}

void setLogsMinimumLevel(int level)
{
    Logger::get(QString::fromLatin1(kInstanceLoggerName)).setLevel(level);
}

std::shared_ptr<LogDatabase> startAppLogging(const QString &supportFolder, bool debugLogsEnabled)
{
    std::shared_ptr<LogDatabase> database;
    try {
        database = openAppDatabase(supportFolder);
    } catch (...) {
        reportStartupFailure(QStringLiteral("Failed to open the app database. ") + exceptionText());
    }
    try {
        // Runs even when opening failed. The null database then makes a first start throw here,
        // which gives a second report.
        initLogsDatabase(database, minimumLogLevel(debugLogsEnabled));
    } catch (...) {
        reportStartupFailure(QStringLiteral("Failed to start logs DB. ") + exceptionText());
    }
    return database;
}

} // namespace halvane
