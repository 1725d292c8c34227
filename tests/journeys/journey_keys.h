#pragma once

#include "journey_app.h"

#include <QString>

class QWidget;

namespace halvane::test {

// Keys as a keyboard user gives them: to the open popup menu, else to the focused control of the
// window on top (the modal dialog over the main window, else the active window).
QWidget *keyTarget();
// The accessible name of the focused control, else its text.
QString focusedName();
void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void typeKeys(const QString &text);
// Types the text in one paste (Ctrl+V), replacing the field's text (Ctrl+A first).
void pasteKeys(const QString &text);

// Presses Tab (or Shift+Tab) until the control with that accessible name or text has the focus;
// false after a round with no such control (the failure names what the focus met).
bool tabTo(const QString &name, bool backwards = false);
// One round of Tab from the focused control back to it: each stop as "Class \"name\"".
QStringList tabRound();
// In the focused list, presses Home then Down until the row that shows `row` is current.
bool arrowToRow(const QString &row);
// In a row of tabs (an exclusive button group), presses Right (or Left) until the tab with that
// name has the focus; each arrow opens the tab it reaches, and Tab leads back to the row when
// the opened page took the focus.
bool arrowToTab(const QString &name, bool leftwards = false);
// In the open popup menu, presses Down until the item with that text is active, then Enter.
bool chooseMenuItemByKeys(const QString &item);

} // namespace halvane::test
