#pragma once

#include "journey_app.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace halvane::test {

// Opens the combo box (by accessible name) with a click and picks the item with that text in its
// popup list with the arrow keys and Enter.
bool chooseComboItem(JourneyApp &app, const QString &combo, const QString &item);

// In the open remote folder picker: clicks through the tree by the rows' shown texts (each
// click opens the node), then "Select" and the confirmation.
bool pickRemoteFolderInTree(JourneyApp &app, const QStringList &rows);

// The text of a shown label (in any window) that matches; empty after the time-out.
QString shownLabel(
    JourneyApp &app, const std::function<bool(const QString &)> &matches, int timeoutMs = 30000);

// Types the path into the open (non-native) file dialog's name field and presses Enter.
bool chooseInFileDialog(JourneyApp &app, const QString &path);

// Presses the confirm button of the confirmation dialog with that title once it shows.
bool confirmDialogTitled(JourneyApp &app, const QString &title, int timeoutMs = 30000);

// The drawer's entry, once the drawer shows it.
bool openFromDrawer(JourneyApp &app, const QString &entry, const QString &route);

} // namespace halvane::test
