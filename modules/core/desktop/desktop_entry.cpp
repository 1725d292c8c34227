/*
 * Turns templates packed into the binary as Qt resources into desktop entry text, and serves the
 * icon from the same place. The getters share one helper, which registers the resources on first
 * use and throws when one cannot be opened. Filling a template escapes the executable path first;
 * nothing here writes to disk.
 */
#include "core/desktop/desktop_entry.h"

#include <QFile>

#include <stdexcept>

// Kept outside the namespaces because Q_INIT_RESOURCE does not work inside one.
static void initDesktopEntryResources()
{
    Q_INIT_RESOURCE(desktop_entries);
}

namespace halvane {

namespace {

QByteArray resource(const QString &path)
{
    static const bool initialised = [] {
        initDesktopEntryResources();
        return true;
    }();
    Q_UNUSED(initialised);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Missing packaged resource " + path.toStdString());
    return file.readAll();
}

} // namespace

QString desktopExecArgument(const QString &argument)
{
    if (argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r')))
        throw std::invalid_argument("A desktop entry cannot start a program whose path holds a line break");
    QString quoted;
    quoted.reserve(argument.size() + 8);
    quoted += QLatin1Char('"');
    // The path /opt/a$b 5% leaves this loop as "/opt/a\$b 5%%", and the replace after it doubles
    // the backslash. A backslash in the path itself ends up as four, so that replace has to come
    // last.
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        if (c == u'%')
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The string escaping of the key's value comes on top of the quoting.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

QString fillDesktopEntry(const QString &templateText, const QString &executablePath)
{
    QString text = templateText;
    text.replace(QStringLiteral("@EXEC@"), desktopExecArgument(executablePath));
    return text;
}

QString launcherEntryTemplate()
{
    return QString::fromUtf8(resource(QStringLiteral(":/assets/desktop/halvane.desktop.in")));
}

QString autostartEntryTemplate()
{
    return QString::fromUtf8(resource(QStringLiteral(":/assets/desktop/halvane-autostart.desktop.in")));
}

QByteArray applicationIconSvg()
{
    return resource(QStringLiteral(":/assets/icons/halvane.svg"));
}

} // namespace halvane
