/*
 * Checks the desktop files the application writes on Linux: the launcher entry with its URL
 * scheme, the default handler in mimeapps.list, and the autostart entry. Each test that writes
 * uses its own temporary folder. Entries are passed to desktop-file-validate and then read back by
 * execArguments(), which undoes the quoting of the Exec line, so that the resulting arguments can
 * be compared with the original path.
 */
#include "core/desktop/desktop_autostart.h"
#include "core/desktop/desktop_entry.h"
#include "core/desktop/desktop_url_scheme.h"

#include "support/test_env.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// From plain, to a space, to characters that need quoting or escaping in an Exec line. The
// autostart test picks the last one by index, so the order matters.
const QStringList kAwkwardPaths {
    QStringLiteral("/opt/halvane/bin/halvane"),
    QStringLiteral("/home/user/My Apps/halvane"),
    QStringLiteral("/home/user/a$b`c\"d\\e%f;g&h'(i)/halvane"),
};

// Keeps all three folders under one root, so registering does not touch the real settings of the
// user.
DesktopLocations locationsIn(const QString &root)
{
    return DesktopLocations { root + QStringLiteral("/share/applications"),
        root + QStringLiteral("/share/icons"), root + QStringLiteral("/config") };
}

// Needs the desktop-file-validate tool. The output must be empty as well, because a warning can be
// printed with exit code 0.
void expectValid(const QString &path)
{
    const ProcessResult result = runProcess(QStringLiteral("desktop-file-validate"), { path });
    EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
    EXPECT_TRUE(result.out.trimmed().isEmpty()) << result.out.constData();
}

// What a desktop's launcher would run: the Exec value, string-unescaped, split by its quoting.
QStringList execArguments(const QString &entryPath)
{
    const QString text = QString::fromUtf8(readFile(entryPath));
    QString exec;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5);
    // First pass, for string values in general: each pair of backslashes becomes one. A literal
    // backslash in a quoted path is written as four, becomes two here and one in the next pass.
    QString unescaped;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size() && exec[i + 1] == u'\\') {
            unescaped += QLatin1Char('\\');
            ++i;
        } else {
            unescaped += exec[i];
        }
    }
    QStringList args;
    QString current;
    bool quoted = false;
    // Set by an opening quote too, so a quoted empty string counts as an argument while repeated
    // spaces add none.
    bool inArg = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            // Inside quotes a backslash makes the next character literal, so an escaped quote does
            // not end the argument.
            if (c == u'\\' && i + 1 < unescaped.size()) {
                current += unescaped[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = true;
            inArg = true;
        } else if (c == u' ') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    // The last argument has no space after it, so it is added here.
    if (inArg)
        args << current;
    // Done after splitting. A doubled percent sign means a literal one, while a field code such as
    // %u stays as it is.
    for (QString &arg : args)
        arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

TEST(DesktopEntry, LauncherEntryIsValidAndStartsTheExactExecutable)
{
    for (const QString &exe : kAwkwardPaths) {
        const QString root = makeTempDir(QStringLiteral("launcher"));
        registerUrlSchemeBlocking(exe, locationsIn(root));
        const QString entry = root + QStringLiteral("/share/applications/halvane.desktop");
        expectValid(entry);
        // The line breaks on both sides make this match the whole line.
        EXPECT_TRUE(readFile(entry).contains("\nMimeType=x-scheme-handler/halvane;\n"));
        const QStringList args = execArguments(entry);
        // Stops the test before args[0] and args[1] are read from a list that is too short.
        ASSERT_EQ(args.size(), 2) << exe.toStdString();
        EXPECT_EQ(args[0], exe);
        // The field code must stay unquoted and unescaped in meaning, since the launcher puts the
        // link in its place.
        EXPECT_EQ(args[1], QStringLiteral("%u"));
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/share/icons/halvane.svg")));
    }
}

// A line break would end the Exec value and let the rest of the path pass as a key of its own, so
// it is refused with an exception.
TEST(DesktopEntry, LineBreakInThePathIsRefused)
{
    EXPECT_THROW(desktopExecArgument(QStringLiteral("/tmp/a\nExec=evil")), std::invalid_argument);
}

// Compares the whole file: old.desktop is replaced in place, and the other lines and sections keep
// their content and order.
TEST(DesktopEntry, SchemeBecomesTheDefaultHandlerAndOtherAssociationsStay)
{
    const QString root = makeTempDir(QStringLiteral("mime"));
    const QString mimeApps = root + QStringLiteral("/config/mimeapps.list");
    writeFile(mimeApps,
        "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
        "x-scheme-handler/halvane=old.desktop\ntext/html=firefox.desktop\n\n[Removed Associations]\n"
        "image/png=gimp.desktop;\n");
    registerUrlSchemeBlocking(QStringLiteral("/usr/bin/halvane"), locationsIn(root));
    EXPECT_EQ(QString::fromUtf8(readFile(mimeApps)),
        QStringLiteral(
            "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
            "x-scheme-handler/halvane=halvane.desktop\ntext/html=firefox.desktop\n\n[Removed Associations]\n"
            "image/png=gimp.desktop;\n"));
    // A second registration changes nothing.
    registerUrlSchemeBlocking(QStringLiteral("/usr/bin/halvane"), locationsIn(root));
    EXPECT_EQ(readFile(mimeApps).count("halvane.desktop"), 1);
}

TEST(DesktopEntry, MimeAppsEdits)
{
    const QString type = QStringLiteral("x-scheme-handler/halvane");
    const QString file = QStringLiteral("halvane.desktop");
    struct Case
    {
        const char *before;
        const char *after;
    };
    // In turn: an empty file gets the section; a file without it gets it at the end after a blank
    // line; an existing section gets the line after its last entry, before the blank line; and
    // halvanex, which merely begins like our key, is left alone.
    const Case cases[] {
        { "", "[Default Applications]\nx-scheme-handler/halvane=halvane.desktop\n" },
        { "[Added Associations]\na/b=c.desktop;\n",
            "[Added Associations]\na/b=c.desktop;\n\n[Default "
            "Applications]\nx-scheme-handler/halvane=halvane.desktop\n" },
        { "[Default Applications]\na/b=c.desktop\n\n[X]\nk=v\n",
            "[Default Applications]\na/b=c.desktop\nx-scheme-handler/halvane=halvane.desktop\n\n[X]\nk=v\n" },
        { "[Default Applications]\nx-scheme-handler/halvanex=y.desktop\n",
            "[Default "
            "Applications]\nx-scheme-handler/halvanex=y.desktop\nx-scheme-handler/"
            "halvane=halvane.desktop\n" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            withDefaultApplication(QString::fromLatin1(c.before), type, file), QString::fromLatin1(c.after))
            << c.before;
}

// The entry file is the state: none means off, and switching off deletes it.
TEST(DesktopEntry, AutostartEntryStartsMinimizedAndSwitchesOff)
{
    const QString dir = makeTempDir(QStringLiteral("autostart"));
    DesktopAutostart autostart(kAwkwardPaths[2], dir);
    EXPECT_FALSE(autostart.isEnabled());
    autostart.setEnabled(true);
    EXPECT_TRUE(autostart.isEnabled());
    expectValid(autostart.entryPath());
    EXPECT_EQ(execArguments(autostart.entryPath()),
        (QStringList { kAwkwardPaths[2], QStringLiteral("/minimized") }));
    autostart.setEnabled(false);
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    EXPECT_FALSE(autostart.isEnabled());
    // Switching off again, with no file left, must not throw.
    autostart.setEnabled(false);
}

// The file exists in both rounds, yet one line in it is enough to count as off.
TEST(DesktopEntry, AutostartSwitchedOffByTheDesktopCountsAsOff)
{
    const QString dir = makeTempDir(QStringLiteral("autostart-off"));
    DesktopAutostart autostart(QStringLiteral("/usr/bin/halvane"), dir);
    for (const QByteArray &line :
        { QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false") }) {
        // Writes the whole file anew, so the line of the first round is gone in the second.
        writeFile(autostart.entryPath(),
            "[Desktop Entry]\nType=Application\nName=Halvane\nExec=halvane\n" + line + "\n");
        EXPECT_FALSE(autostart.isEnabled()) << line.constData();
    }
}

// The expected paths come from the same environment variables, so the test relies on both XDG
// folders being set.
TEST(DesktopEntry, DefaultLocationsAreTheUsersXdgFolders)
{
    const DesktopLocations l = DesktopLocations::forCurrentUser();
    EXPECT_EQ(l.applicationsDir, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
    EXPECT_EQ(l.configDir, qEnvironmentVariable("XDG_CONFIG_HOME"));
    DesktopAutostart autostart(QStringLiteral("/usr/bin/halvane"));
    EXPECT_EQ(autostart.entryPath(),
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/halvane.desktop"));
}

} // namespace
