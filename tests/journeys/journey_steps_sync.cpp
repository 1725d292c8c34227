/*
 * Drives the application's combo boxes, folder tree, dialogs and drawer with simulated clicks and
 * keys on the real widgets. Every helper polls through `waitFor` until the interface reaches the
 * state it needs, then acts, so a slow listing or a dialog that opens late does not break a test.
 * Most report a time-out as a test failure and return false, which leaves the caller to stop.
 * Picking a remote folder ends in the same confirmation step that tests can call by themselves.
 */
#include "journey_steps_sync.h"

#include "shell/ui/feedback/confirm_dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace halvane::test {

namespace {

// A row shows a name as itself, or (a root's several lines) as its first line, cut short with
// "..." when long.
bool rowShows(const QString &display, const QString &name)
{
    if (display == name)
        return true;
    const QString first = display.section(u'\n', 0, 0);
    if (first == name)
        return true;
    // "Holiday pict..." matches "Holiday pictures" because "Holiday pict" is its beginning. The
    // size check rejects a bare "...", whose empty remainder would be the beginning of every name.
    return first.endsWith(QLatin1String("...")) && first.size() > 3 && name.startsWith(first.chopped(3));
}

} // namespace

bool chooseComboItem(JourneyApp &app, const QString &combo, const QString &item)
{
    auto *box = app.find<QComboBox>(combo);
    if (!box)
        return false;
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    QAbstractItemView *list = box->view();
    if (!app.waitFor([&] { return list->isVisible(); }, 10000)) {
        ADD_FAILURE() << "the list of " << combo.toStdString() << " did not open";
        return false;
    }
    // `findText` gives -1 for a missing item, and the key loop below could never reach that row.
    const int row = box->findText(item);
    if (row < 0) {
        ADD_FAILURE() << "no " << item.toStdString() << " in " << combo.toStdString();
        return false;
    }
    // The keys of the open list: the popup ignores a click that comes right after the one that
    // opened it.
    for (int step = 0; step < box->count() && list->currentIndex().row() != row; ++step)
        QTest::keyClick(list, list->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
    // From row 0 to row 2 the loop sends Down twice. It stops after `count()` keys even if the
    // list does not follow, and Return then takes whatever row is current, so the wait below
    // compares the text that was really chosen.
    QTest::keyClick(list, Qt::Key_Return);
    if (!app.waitFor([&] { return !list->isVisible() && box->currentText() == item; }, 10000)) {
        ADD_FAILURE() << combo.toStdString() << " shows " << box->currentText().toStdString();
        return false;
    }
    return true;
}

bool pickRemoteFolderInTree(JourneyApp &app, const QStringList &rows)
{
    auto *tree = app.find<QTreeView>(QStringLiteral("Folders"));
    if (!tree)
        return false;
    // An invalid index stands for the top level; each row found becomes the parent in which the
    // next text is looked up.
    QModelIndex parent;
    for (const QString &text : rows) {
        QModelIndex found;
        // A node's children may arrive only after the click that opened it, so the rows are read
        // afresh on each poll.
        const bool shown = app.waitFor([&] {
            QAbstractItemModel *model = tree->model();
            for (int i = 0; model && i < model->rowCount(parent); ++i) {
                const QModelIndex candidate = model->index(i, 0, parent);
                if (rowShows(candidate.data(Qt::DisplayRole).toString(), text)) {
                    found = candidate;
                    return true;
                }
            }
            return false;
        });
        if (!shown) {
            QStringList seen;
            for (int i = 0; tree->model() && i < tree->model()->rowCount(parent); ++i)
                seen << tree->model()->index(i, 0, parent).data(Qt::DisplayRole).toString();
            ADD_FAILURE() << "no folder row " << text.toStdString() << " among "
                          << seen.join(u',').toStdString();
            return false;
        }
        // The click goes to a position in the viewport, so the row has to be scrolled into view
        // before its rectangle is taken.
        tree->scrollTo(found);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(found).center());
        parent = found;
    }
    // The last row clicked must be the tree's current one before "Select" is pressed, or another
    // folder could be confirmed.
    if (!app.waitFor([&] { return tree->currentIndex() == parent; }, 10000))
        return false;
    QAbstractButton *select = nullptr;
    for (QAbstractButton *button : tree->window()->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text() == QLatin1String("Select"))
            select = button;
    // A disabled button ignores the click, so it has to be enabled first.
    if (!select || !app.waitFor([&] { return select->isEnabled(); }, 10000))
        return false;
    QTest::mouseClick(select, Qt::LeftButton, Qt::NoModifier, select->rect().center());
    return confirmDialogTitled(app, QStringLiteral("Confirm selection"));
}

// A time-out adds no test failure here; the caller has to check for the empty string.
QString shownLabel(JourneyApp &app, const std::function<bool(const QString &)> &matches, int timeoutMs)
{
    QString found;
    app.waitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!top->isVisible())
                    continue;
                for (QLabel *label : top->findChildren<QLabel *>()) {
                    if (label->isVisible() && matches(label->text())) {
                        found = label->text();
                        return true;
                    }
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool chooseInFileDialog(JourneyApp &app, const QString &path)
{
    QFileDialog *dialog = nullptr;
    app.waitFor([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<QFileDialog *>(top); candidate && candidate->isVisible())
                dialog = candidate;
        }
        return dialog != nullptr;
    });
    auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) {
        ADD_FAILURE() << "no file dialog";
        return false;
    }
    // The dialog that opened has the keyboard; without it the dialog's own completion rewrites the
    // field while its listing loads.
    QApplication::setActiveWindow(dialog);
    name->setFocus();
    // Each poll compares before it types, so a correct path is left alone. Ctrl+A selects what the
    // field holds, so that another attempt replaces a rewritten path instead of adding to it.
    const bool typed = app.waitFor(
        [&] {
            if (name->text() == path)
                return true;
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, path);
            return name->text() == path;
        },
        10000);
    if (!typed) {
        ADD_FAILURE() << "the file dialog's field reads " << name->text().toStdString();
        return false;
    }
    QTest::keyClick(name, Qt::Key_Return);
    return app.waitFor([&] { return !dialog->isVisible(); });
}

// The dialog is looked up again on each poll and its title compared, so a different confirmation
// that happens to be open is not accepted. Returns right after the click, without waiting for the
// dialog to close.
bool confirmDialogTitled(JourneyApp &app, const QString &title, int timeoutMs)
{
    ConfirmDialog *dialog = nullptr;
    if (!app.waitFor(
            [&] {
                dialog = openConfirmDialog();
                return dialog && dialog->isVisible() && dialog->titleText() == title;
            },
            timeoutMs)) {
        ADD_FAILURE() << "no confirmation \"" << title.toStdString() << "\"";
        return false;
    }
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    return true;
}

bool openFromDrawer(JourneyApp &app, const QString &entry, const QString &route)
{
    if (!app.click(entry)) {
        ADD_FAILURE() << "no drawer entry " << entry.toStdString();
        return false;
    }
    // The click alone proves nothing about the page, so the location must become exactly `route`.
    if (!app.waitFor([&] { return app.location() == route; })) {
        ADD_FAILURE() << entry.toStdString() << " opened " << app.location().toStdString();
        return false;
    }
    return true;
}

} // namespace halvane::test
