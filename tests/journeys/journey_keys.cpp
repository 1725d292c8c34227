/*
 * Drives the application by keyboard alone, with keyTarget() deciding before each key press which
 * widget a user's key would reach. pressKey() sends one key there and lets the events it caused
 * run, so the next lookup sees the new focus. The walking functions repeat that pair, comparing
 * the focus, row or menu item with the wanted name, and stop at a fixed or list-sized bound. A
 * walk that misses its goal records a test failure with what it met.
 */
#include "journey_keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane::test {

namespace {

// The accessible name wins over the text, and the mnemonic's "&" is stripped, so callers give
// names as shown: "&Save" is matched by "Save".
QString nameOf(QWidget *widget)
{
    if (!widget)
        return {};
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text().remove(u'&');
    return {};
}

QString describe(QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), nameOf(widget));
}

} // namespace

// The order follows who holds the keyboard: an open popup, then the modal dialog, then the active
// window. Null comes back only when no usable window is visible.
QWidget *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (!window) {
        // With no window active, a visible plain window is taken; the type test leaves out
        // dialogs, popups and tool tips. If there are several, the last one listed wins.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<QMenu *>(top) && top->windowType() == Qt::Window)
                window = top;
    }
    if (!window)
        return nullptr;
    // A desktop's window manager gives the focus back to the window below a dialog that closed;
    // the offscreen platform leaves no window active, and no window's shortcut would take a key.
    if (!window->isActiveWindow()) {
        window->activateWindow();
        QTest::qWaitForWindowActive(window, 2000);
    }
    QWidget *focus = window->focusWidget();
    // Without a visible focused child the window itself gets the key, so its shortcuts can still
    // act.
    return focus && focus->isVisible() ? focus : window;
}

QString focusedName()
{
    return nameOf(keyTarget());
}

void pressKey(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = keyTarget();
    if (!target) {
        ADD_FAILURE() << "no window takes the key";
        return;
    }
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
}

// The target is looked up once, so all characters go to the same widget even if the focus moves
// while typing.
void typeKeys(const QString &text)
{
    if (QWidget *target = keyTarget())
        QTest::keyClicks(target, text);
    QCoreApplication::processEvents();
}

// Each key press finds its target anew, so the field must keep the focus between the two.
void pasteKeys(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_V, Qt::ControlModifier);
}

bool tabTo(const QString &name, bool backwards)
{
    QStringList met;
    // The name is checked before each press, so a control that already has the focus costs no key.
    // The bound of 80 ends the walk when the name is not in the tab order.
    for (int i = 0; i < 80; ++i) {
        if (focusedName() == name)
            return true;
        met << describe(keyTarget());
        // Qt reports Shift+Tab as the key Backtab with Shift held, so both are sent.
        pressKey(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    ADD_FAILURE() << "Tab never reaches \"" << name.toStdString() << "\"; the focus met "
                  << met.mid(0, 25).join(QStringLiteral(", ")).toStdString();
    return false;
}

// With the focus on A and a ring A, B, C, the result is A, B, C: the start is listed once and the
// walk ends on returning to it. A result of 100 entries means the start was not met again.
QStringList tabRound()
{
    QStringList stops;
    QWidget *first = keyTarget();
    for (int i = 0; i < 100; ++i) {
        stops << describe(keyTarget());
        pressKey(Qt::Key_Tab);
        if (keyTarget() == first)
            break;
    }
    return stops;
}

bool arrowToRow(const QString &row)
{
    auto *view = qobject_cast<QAbstractItemView *>(keyTarget());
    if (!view || !view->model()) {
        ADD_FAILURE() << "the focus is on " << describe(keyTarget()).toStdString() << ", not a list";
        return false;
    }
    const auto current = [view] { return view->currentIndex().data(Qt::DisplayRole).toString(); };
    // The rows may still be loading, so the row must exist before the walk starts; rowCount() then
    // gives a sensible bound.
    if (!JourneyApp::waitFor([&] {
            for (int i = 0; i < view->model()->rowCount(); ++i)
                if (view->model()->index(i, 0).data(Qt::DisplayRole).toString() == row)
                    return true;
            return false;
        })) {
        ADD_FAILURE() << "no row \"" << row.toStdString() << "\" in " << describe(view).toStdString();
        return false;
    }
    pressKey(Qt::Key_Home);
    // One check more than there are rows. For the last of three rows, Home reaches the first, two
    // Downs reach the third, and the third check finds it.
    for (int i = 0; i <= view->model()->rowCount(); ++i) {
        if (current() == row)
            return true;
        pressKey(Qt::Key_Down);
    }
    ADD_FAILURE() << "Down never reaches the row \"" << row.toStdString() << "\"";
    return false;
}

bool arrowToTab(const QString &name, bool leftwards)
{
    // Only the checked button of a group counts as the way back into the row; other buttons met by
    // Tab are passed over.
    const auto onTab = [] {
        auto *button = qobject_cast<QAbstractButton *>(keyTarget());
        return button && button->group() && button->isChecked();
    };
    for (int i = 0; i < 10; ++i) {
        if (focusedName() == name)
            return true;
        // The page a tab opened takes the focus: Tab leads back to the row, to its open tab.
        for (int tabs = 0; tabs < 80 && !onTab(); ++tabs)
            pressKey(Qt::Key_Tab);
        // Checked again because Tab may have come back to the very tab the last arrow opened;
        // another arrow would move past it.
        if (focusedName() == name)
            return true;
        pressKey(leftwards ? Qt::Key_Left : Qt::Key_Right);
    }
    ADD_FAILURE() << "the arrows never reach the tab \"" << name.toStdString() << "\"; the focus is on "
                  << describe(keyTarget()).toStdString();
    return false;
}

bool chooseMenuItemByKeys(const QString &item)
{
    QMenu *menu = nullptr;
    // The assignment inside the condition keeps the menu for the loop below; a popup that is not a
    // menu gives null and the wait goes on.
    if (!JourneyApp::waitFor(
            [&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); })) {
        ADD_FAILURE() << "no menu popped up";
        return false;
    }
    // The first check comes before any Down, as a menu may open with an item already active. Three
    // actions allow four checks, enough to pass each once.
    for (int i = 0; i <= menu->actions().size(); ++i) {
        if (menu->activeAction() && menu->activeAction()->text().remove(u'&') == item) {
            pressKey(Qt::Key_Return);
            return true;
        }
        pressKey(Qt::Key_Down);
    }
    ADD_FAILURE() << "the menu has no item \"" << item.toStdString() << "\"";
    return false;
}

} // namespace halvane::test
