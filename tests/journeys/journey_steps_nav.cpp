/*
 * Fills buckets through awscli and moves the application between folder pages by row click, "Back"
 * button or Alt+Left. Every move notes the location, acts, waits for the location to change and
 * only then compares the listing. That order matters: two folders can hold the same names, and
 * without the location check the old page could pass for the new one. The moves and the listing
 * wait record a failure themselves and also return false.
 */
#include "journey_steps_nav.h"

#include "shell/ui/window/root_window.h"
#include "support/aws_cli.h"
#include "support/test_env.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane::test {

void awsPutObjects(const S3Peer &peer, const QString &bucket, const QStringList &keys)
{
    const QString dir = makeTempDir(QStringLiteral("put"));
    for (const QString &key : keys) {
        // One file is rewritten for each key, which works because every put has ended before the
        // next begins. Its name is fixed since a key may contain "/". The key "a/b.txt" is stored
        // as 8 bytes: its 7 characters and a line break.
        const QString body = dir + QStringLiteral("/body");
        writeFile(body, key.toUtf8() + '\n');
        const ProcessResult put = runAws(peer,
            { QStringLiteral("s3api"), QStringLiteral("put-object"), QStringLiteral("--bucket"), bucket,
                QStringLiteral("--key"), key, QStringLiteral("--body"), body });
        EXPECT_EQ(put.exitCode, 0) << put.err.toStdString();
    }
}

// A recursive listing names each object in full and has no "PRE" lines for folders, so one way of
// cutting the line is enough. Date, time and size are fields 0 to 2, and the rest is the key,
// inner spaces included.
QStringList awsAllKeys(const S3Peer &peer, const QString &bucket)
{
    const ProcessResult listed = runAws(peer,
        { QStringLiteral("s3"), QStringLiteral("ls"), QStringLiteral("--recursive"),
            QStringLiteral("s3://") + bucket + u'/' });
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList keys;
    // "2027-01-01 02:00:00         12 folder/name"
    for (const QByteArray &line : listed.out.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            keys << text.section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty);
    }
    keys.sort();
    return keys;
}

// The expected names are taken by value so that they can be sorted here without touching the
// caller's list. Repeated names count: two equal rows do not match a single expected one.
bool waitForListing(JourneyApp &app, QStringList expected, int timeoutMs)
{
    expected.sort();
    QStringList shown;
    const bool same = app.waitFor(
        [&] {
            shown = app.listingNames();
            shown.sort();
            return shown == expected;
        },
        timeoutMs);
    if (!same)
        ADD_FAILURE() << "the listing at " << app.location().toStdString() << " shows ["
                      << shown.join(u',').toStdString() << "], not [" << expected.join(u',').toStdString()
                      << "]";
    return same;
}

// Looks through all visible top-level windows, dialogs included, for a label whose whole text is
// equal. It records no failure itself, so the caller has to check the result.
bool waitForLabel(JourneyApp &app, const QString &text, int timeoutMs)
{
    return app.waitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!top->isVisible())
                    continue;
                for (QLabel *label : top->findChildren<QLabel *>())
                    if (label->isVisible() && label->text() == text)
                        return true;
            }
            return false;
        },
        timeoutMs);
}

bool openFolder(JourneyApp &app, const QString &folder, const QStringList &expected)
{
    // Noted before the click; read afterwards, it could already be the new folder's location, and
    // the wait below would never see a change.
    const QString before = app.location();
    if (!app.clickRow(QStringLiteral("Entries"), folder)) {
        ADD_FAILURE() << "no row " << folder.toStdString() << " at " << before.toStdString();
        return false;
    }
    if (!app.waitFor([&] { return app.location() != before; })) {
        ADD_FAILURE() << "the folder " << folder.toStdString() << " did not open";
        return false;
    }
    return waitForListing(app, expected);
}

// The expected names are those of the page returned to, not of the one being left.
bool goBack(JourneyApp &app, const QStringList &expected)
{
    const QString before = app.location();
    if (!app.click(QStringLiteral("Back"))) {
        ADD_FAILURE() << "no \"Back\" at " << before.toStdString();
        return false;
    }
    if (!app.waitFor([&] { return app.location() != before; })) {
        ADD_FAILURE() << "\"Back\" left " << before.toStdString() << " open";
        return false;
    }
    return waitForListing(app, expected);
}

} // namespace halvane::test

namespace halvane::test {

bool goBackByKey(JourneyApp &app, const QStringList &expected)
{
    const QString before = app.location();
    // The window is in front (the offscreen platform gives no window back the activation a
    // closed dialog had, as a window manager does), and the key goes where its keyboard is.
    QWidget &window = app.window();
    if (QApplication::activeWindow() != &window) {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) {
            ADD_FAILURE() << "the window did not come to the front";
            return false;
        }
    }
    // QTest hands a key to exactly the widget it is given. Sending it to the focused widget lets
    // it travel as a real key press would, and with no focus there is nowhere to send it.
    QWidget *focused = QApplication::focusWidget();
    if (!focused) {
        ADD_FAILURE() << "no keyboard focus at " << before.toStdString();
        return false;
    }
    QTest::keyClick(focused, Qt::Key_Left, Qt::AltModifier);
    if (!app.waitFor([&] { return app.location() != before; })) {
        // Names the widget that received the key and its window, because a widget that uses
        // Alt+Left for itself would look just like a page that does not go back.
        ADD_FAILURE() << "Alt+Left left " << before.toStdString() << " open (the key went to "
                      << focused->metaObject()->className() << " \""
                      << focused->accessibleName().toStdString() << "\" in "
                      << focused->window()->metaObject()->className() << ")";
        return false;
    }
    return waitForListing(app, expected);
}

} // namespace halvane::test
