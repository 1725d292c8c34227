/*
 * Switches start at login on and off through a desktop entry file in the autostart directory.
 * setEnabled writes or removes the file, while isEnabled also reads its contents, since an entry
 * can be switched off by a key inside the file without being removed.
 */
#include "core/desktop/desktop_autostart.h"

#include "core/desktop/desktop_entry.h"
#include "core/desktop/desktop_url_scheme.h"

#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

namespace halvane {

DesktopAutostart::DesktopAutostart(QString executablePath, QString autostartDir)
    : m_executablePath(std::move(executablePath))
    , m_autostartDir(autostartDir.isEmpty()
              ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/autostart")
              : std::move(autostartDir))
{ }

QString DesktopAutostart::entryPath() const
{
    return m_autostartDir + QLatin1Char('/') + QString::fromLatin1(kDesktopEntryFileName);
}

bool DesktopAutostart::isEnabled()
{
    QFile file(entryPath());
    if (!file.exists())
        return false;
    // A file that exists but cannot be read throws, so it is not mistaken for a disabled entry.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + entryPath().toStdString());
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Keys count only inside the main group; a Hidden=true under another group header is
            // skipped.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        // Takes everything after the first equals sign, so further ones stay in the value.
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if ((key == QLatin1String("Hidden") && value == QLatin1String("true"))
            || (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
            return false;
    }
    return true;
}

void DesktopAutostart::setEnabled(bool enabled)
{
    if (enabled) {
        writeFileIfChanged(
            entryPath(), fillDesktopEntry(autostartEntryTemplate(), m_executablePath).toUtf8());
        return;
    }
    QFile file(entryPath());
    // A file that is already absent is no error, so disabling twice is fine.
    if (file.exists() && !file.remove())
        throw std::runtime_error(
            "Cannot remove " + entryPath().toStdString() + ": " + file.errorString().toStdString());
}

} // namespace halvane
