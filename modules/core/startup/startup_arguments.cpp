/*
 * Turns a command line into actions, both for this start and for arguments that a later start
 * sends over. Both paths end in takeLastArgument, which looks at the last argument alone and
 * passes a link or an existing path to a hook. The minimize flag goes first: found anywhere in the
 * list, it keeps the last argument from being looked at. A hook that is not set is skipped.
 */
#include "core/startup/startup_arguments.h"

#include "core/logging/logger.h"
#include "core/network/redaction.h"

#include <QFileInfo>

namespace halvane {

namespace {

Logger &instanceLogger()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Sign-in links carry codes in their query, share links grants in their path and keys in their
// fragment: those never reach the log.
QString loggable(const QString &argument)
{
    return isHalvaneLink(argument) ? redactShareLink(argument) : argument;
}

} // namespace

std::optional<QString> lastArgumentOrNull(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    return arguments.last();
}

bool isHalvaneLink(const QString &argument)
{
    return argument.startsWith(QLatin1String("halvane:"), Qt::CaseInsensitive);
}

// With a.txt but no b.txt in the working folder /home/u, the list "a.txt", "b.txt" becomes
// "/home/u/a.txt", "b.txt". Order and length stay the same, and links, the flag and empty
// arguments pass through unchanged.
QStringList withAbsolutePaths(const QStringList &arguments)
{
    QStringList out;
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        const bool isPath
            = !argument.isEmpty() && !isHalvaneLink(argument) && argument != QLatin1String(kMinimizedFlag);
        out << (isPath && info.isRelative() && info.exists() ? info.absoluteFilePath() : argument);
    }
    return out;
}

StartupArgumentHandler::StartupArgumentHandler(Hooks hooks, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_clock(clock)
{ }

StartupArgumentHandler::~StartupArgumentHandler() = default;

void StartupArgumentHandler::handleStartupArguments(QStringList &arguments)
{
    if (arguments.isEmpty())
        return;
    QStringList shown;
    for (const QString &argument : std::as_const(arguments))
        shown << loggable(argument);
    instanceLogger().info(
        QStringLiteral("Arguments: [") + shown.join(QStringLiteral(", ")) + QLatin1Char(']'));

    if (arguments.contains(QLatin1String(kMinimizedFlag))) {
        instanceLogger().info(QStringLiteral("Will minimize"));
        // The timer is held in a member because it has to outlive this call.
        m_hideTimer = m_clock.startTimer(std::chrono::milliseconds(500), [this] {
            instanceLogger().info(QStringLiteral("Pre hide"));
            if (m_hooks.hideMainWindow)
                m_hooks.hideMainWindow();
            instanceLogger().info(QStringLiteral("After hide"));
        });
        // The list stays filled here, so a link or path given beside the flag is still there for
        // the caller.
        return;
    }
    // Taking the last argument drops the ones before it too; if it was not taken, the list stays
    // as it was.
    if (takeLastArgument(arguments))
        arguments.clear();
}

void StartupArgumentHandler::handleForwardedArguments(const QStringList &arguments)
{
    if (arguments.contains(QLatin1String(kMinimizedFlag)))
        return;
    if (m_hooks.showMainWindow)
        m_hooks.showMainWindow();
    if (!arguments.isEmpty())
        takeLastArgument(arguments);
}

bool StartupArgumentHandler::takeLastArgument(const QStringList &arguments)
{
    // Both callers rule out an empty list first; without that check this would dereference an
    // empty optional.
    const QString last = *lastArgumentOrNull(arguments);
    if (isHalvaneLink(last)) {
        if (m_hooks.openLink)
            m_hooks.openLink(last);
        // The link counts as taken even with no hook set, so the caller still empties its list.
        return true;
    }
    if (!last.isEmpty() && QFileInfo::exists(last)) {
        if (m_hooks.addIncomingItem)
            m_hooks.addIncomingItem(QFileInfo(last).absoluteFilePath());
        return true;
    }
    instanceLogger().info(QStringLiteral("Provided path: ") + last + QStringLiteral(" doesn't exist"));
    return false;
}

} // namespace halvane
