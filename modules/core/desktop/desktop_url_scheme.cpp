/*
 * Installs the per-user files that make this program the handler of its URL scheme, then lets the
 * desktop's own tools refresh their data. The blocking function runs the steps in order: launcher
 * entry, icon, default handler in mimeapps.list, tools. A file that cannot be written throws and
 * skips the remaining steps, while a failing tool is only logged. Writes are skipped when the
 * content is already right, so repeated registration leaves matching files untouched.
 */
#include "core/desktop/desktop_url_scheme.h"

#include "core/desktop/desktop_entry.h"
#include "core/logging/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

#include <stdexcept>

namespace halvane {

namespace {

const QString kDefaultSection = QStringLiteral("[Default Applications]");

// Desktop tools are optional helpers: run without a shell, briefly, and only log a failure.
void runToolIfInstalled(const QString &tool, const QStringList &arguments)
{
    // An empty result means the tool is not installed, which is passed over without a log line.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Blocks for up to 10 seconds per tool. The wait also returns false when the program could not
    // start, so that case, a timeout, a crash and a non-zero exit code all reach the same warning.
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(tool + QStringLiteral(" failed: ")
                + QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    }
}

} // namespace

DesktopLocations DesktopLocations::forCurrentUser()
{
    DesktopLocations locations;
    locations.applicationsDir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    locations.iconsDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/icons/hicolor/scalable/apps");
    locations.configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return locations;
}

void writeFileIfChanged(const QString &path, const QByteArray &content)
{
    // A missing or unreadable file fails to open here and goes on to the write, as does one with
    // different content.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("Cannot create the folder of " + path.toStdString());
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(), so a failure before that leaves the old file
    // as it was. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw std::runtime_error(
            "Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

QString withDefaultApplication(
    const QString &mimeAppsText, const QString &mimeType, const QString &desktopFile)
{
    QStringList lines = mimeAppsText.split(QLatin1Char('\n'));
    // Text ending in a line break splits into a last empty string. Dropping it keeps the break
    // added on return from growing the file by a blank line each time; empty input becomes an
    // empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString entry = mimeType + QLatin1Char('=') + desktopFile;
    // The "=" belongs to the prefix so that a longer MIME type starting with the same text does
    // not match.
    const QString keyPrefix = mimeType + QLatin1Char('=');

    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == kDefaultSection) {
            section = i;
            break;
        }
    }
    // Without the section, it is appended at the end, parted by one blank line from any text
    // before it.
    if (section < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << kDefaultSection << entry;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // The section runs up to the next line starting with "[", or to the end of the text; end is
    // one past its last line.
    qsizetype end = section + 1;
    while (end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('[')))
        ++end;
    // An existing entry is overwritten in place, so a second run on the result gives the same text
    // and writeFileIfChanged has nothing to write.
    for (qsizetype i = section + 1; i < end; ++i) {
        if (lines[i].trimmed().startsWith(keyPrefix)) {
            lines[i] = entry;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    // After the section's last entry, before the blank lines that part it from the next one.
    qsizetype insertAt = end;
    while (insertAt > section + 1 && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    // With the lines "[Default Applications]", "a=b", "" and "[Other]", end is 3 and insertAt
    // steps back to 2, so the entry lands right after "a=b".
    lines.insert(insertAt, entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void registerUrlSchemeBlocking(const QString &executablePath, const DesktopLocations &locations)
{
    const QString desktopFile = QString::fromLatin1(kDesktopEntryFileName);
    const QString mimeType = QString::fromLatin1(kUrlSchemeMimeType);

    writeFileIfChanged(locations.applicationsDir + QLatin1Char('/') + desktopFile,
        fillDesktopEntry(launcherEntryTemplate(), executablePath).toUtf8());
    writeFileIfChanged(locations.iconsDir + QStringLiteral("/halvane.svg"), applicationIconSvg());

    const QString mimeAppsPath = locations.configDir + QStringLiteral("/mimeapps.list");
    QString current;
    QFile mimeApps(mimeAppsPath);
    // A missing list counts as empty and is created below. One that exists but cannot be read must
    // throw, or it would be replaced by a list holding only our entry.
    if (mimeApps.exists()) {
        if (!mimeApps.open(QIODevice::ReadOnly))
            throw std::runtime_error("Cannot read " + mimeAppsPath.toStdString());
        current = QString::fromUtf8(mimeApps.readAll());
    }
    writeFileIfChanged(mimeAppsPath, withDefaultApplication(current, mimeType, desktopFile).toUtf8());

    runToolIfInstalled(QStringLiteral("update-desktop-database"), { locations.applicationsDir });
    runToolIfInstalled(QStringLiteral("xdg-mime"), { QStringLiteral("default"), desktopFile, mimeType });
}

QFuture<void> registerUrlScheme(const QString &executablePath, const DesktopLocations &locations)
{
    // The lambda copies both arguments because the worker can outlive the caller's references. An
    // exception from the worker is stored in the future and rethrown to whoever waits on it.
    return QtConcurrent::run(
        [executablePath, locations] { registerUrlSchemeBlocking(executablePath, locations); });
}

} // namespace halvane
