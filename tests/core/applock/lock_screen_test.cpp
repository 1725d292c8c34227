/*
 * Runs the lock screen with real widgets and simulated mouse and key events. A window with a text
 * field is shown, an overlay is put on it, and the lock is brought up, which makes the overlay
 * create its screen. The tests then act on that screen or on the widgets underneath, which must
 * get nothing until the unlock. A full entry is checked asynchronously, so they wait on the lock
 * before looking at the outcome.
 */
#include "app_lock_fixture.h"

#include "core/applock/app_lock_pin_hash.h"
#include "core/ui/app_lock_overlay.h"
#include "core/ui/lock_screen.h"
#include "support/test_env.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

class LockScreenTest : public ::testing::Test
{
protected:
    // The overlay must exist before appLockScreen(), since it is what puts up the screen the tests
    // fetch afterwards.
    void SetUp() override
    {
        h.store(QStringLiteral("appLockEnabled"), QStringLiteral("true"));
        h.store(QStringLiteral("appLockPin"), hashAppLockPin(QStringLiteral("314159")));
        h.restart();
        auto *central = new QWidget;
        auto *column = new QVBoxLayout(central);
        column->addWidget(new QLabel(QStringLiteral("Files of the current bucket")));
        field = new QLineEdit;
        column->addWidget(field);
        window.setCentralWidget(central);
        window.resize(1280, 800);
        window.show();
        overlay = new AppLockOverlay(h.lock.get(), &window);
        // Without animation, geometry and visibility can be checked right away.
        overlay->setAnimated(false);
        // The field holds the focus before the lock comes up, as it would for a user caught while
        // typing.
        field->setFocus();
        h.lock->appLockScreen();
        ASSERT_TRUE(h.lock->lockScreenShown());
        screen = overlay->screen();
        ASSERT_NE(screen, nullptr);
    }

    // Finds a keypad button by object name, for example key_5 or key_erase. The result is null if
    // no such button exists.
    QPushButton *key(const QString &name)
    {
        return screen->findChild<QPushButton *>(QStringLiteral("key_") + name);
    }

    AppLockHarness h;
    // Declared after the harness and so destroyed before it: the window deletes its child overlay
    // while the lock that the overlay points to is still alive.
    QMainWindow window;
    QLineEdit *field = nullptr;
    AppLockOverlay *overlay = nullptr;
    // Belongs to the overlay, which drops it on unlock, so it must not be used after that.
    LockScreen *screen = nullptr;
};

TEST_F(LockScreenTest, CoversTheWindowWithThePrompt)
{
    EXPECT_EQ(screen->geometry(), window.rect());
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("lockPromptTitle"))->text(),
        QStringLiteral("Please enter passcode"));
    EXPECT_FALSE(screen->findChild<QToolButton *>(QStringLiteral("nativeUnlockButton"))->isVisible());
    // The overlay has to follow the window; the wait lets the resize event arrive.
    window.resize(1000, 700);
    QTest::qWait(20);
    EXPECT_EQ(screen->geometry(), window.rect());

    const QString dir = qEnvironmentVariableIsEmpty("HALVANE_SCREENSHOT_DIR")
        ? tempRoot()
        : qEnvironmentVariable("HALVANE_SCREENSHOT_DIR");
    window.resize(1280, 800);
    QTest::qWait(20);
    const QImage shot = window.grab().toImage();
    ASSERT_TRUE(shot.save(dir + QStringLiteral("/lock_screen.png")));
    // Not blank: the title and keypad differ from the background.
    QSet<QRgb> colours;
    // Looks at every seventh pixel in both directions, 183 by 115 samples at 1280 by 800, which is
    // enough to tell a drawn screen from a blank one.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
}

// Erase turns 31415 into 3141, then 5 and 9 complete 314159. The sixth digit submits by itself,
// without a confirm key.
TEST_F(LockScreenTest, KeypadEntryUnlocks)
{
    for (const char *digit : { "3", "1", "4", "1", "5" })
        QTest::mouseClick(key(QString::fromLatin1(digit)), Qt::LeftButton);
    EXPECT_EQ(screen->enteredDigits(), 5);
    QTest::mouseClick(key(QStringLiteral("erase")), Qt::LeftButton);
    EXPECT_EQ(screen->enteredDigits(), 4);
    QTest::mouseClick(key(QStringLiteral("5")), Qt::LeftButton);
    QTest::mouseClick(key(QStringLiteral("9")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.lock->lockScreenShown(); }, 5000));
    EXPECT_TRUE(overlay->screen() == nullptr);
}

TEST_F(LockScreenTest, TypingGoesToTheLockNotToTheWindowUnderneath)
{
    // The keys are sent straight to the field, so the lock has to intercept them, not just cover
    // the field.
    QTest::keyClicks(field, QStringLiteral("99"));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(screen->enteredDigits(), 2);
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_TRUE(h.lock->lockScreenShown());
    // Together with the two nines this makes 990000, a full and wrong entry that clears the
    // digits.
    QTest::keyClicks(screen, QStringLiteral("0000"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.lock->verifying(); }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(
        screen->findChild<QLabel *>(QStringLiteral("lockHint"))->text(), QStringLiteral("Wrong passcode"));
    EXPECT_EQ(screen->enteredDigits(), 0);
    EXPECT_TRUE(h.lock->lockScreenShown());

    QTest::keyClicks(screen, QStringLiteral("314159"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.lock->lockScreenShown(); }, 5000));
    QTest::keyClicks(field, QStringLiteral("ok"));
    EXPECT_EQ(field->text(), QStringLiteral("ok"));
}

// The click is delivered to the button directly, whatever lies on top of it, so covering the
// window would not be enough to pass.
TEST_F(LockScreenTest, ClicksOnTheWindowUnderneathAreDropped)
{
    auto *button = new QPushButton(QStringLiteral("Delete"), window.centralWidget());
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    button->show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
}

} // namespace
