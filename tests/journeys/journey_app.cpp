/*
 * Drives the real application inside the test process: the constructor prepares the environment,
 * builds the context and runs the start-up, and the other methods act on the widgets then on
 * screen. Direct steps such as click() and clickRow() poll through findWidget() on the event loop
 * until a control is visible, then send it mouse and key events. A dialog or menu run by exec()
 * holds the call that opened it, so its answer has to be armed beforehand: the answer methods give
 * a closure to whenShown(), whose timer goes on trying it inside the nested loop. The shared
 * counter m_armed links those steps to answered().
 */
#include "journey_app.h"

#include "ui_startup.h"

#include "shell/filebrowser/ui/entry_item_delegate.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/root_window.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace halvane::test {

namespace {

// Gives the text as the button holds it, with the "&" of a mnemonic left in; buttonIn() and the
// menu lookups strip it.
QString textOf(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    return {};
}

bool shownTo(QWidget *widget)
{
    return widget->isVisible() && widget->window() && widget->window()->isVisible();
}

// A path goes into the file dialog's name field in one paste (Ctrl+V). Typed a character at a
// time, the dialog selects each folder on the way as it completes, and drops the previous one only
// while the field has the focus; the offscreen platform leaves the dialog's window inactive, so
// the folders pile up and "Open" goes into the first of them ("/") instead of taking the file:
// the upload never starts and the journey waits for it until its time-out. The paste needs no
// focus to come out right.
void pasteFileName(QLineEdit *name, const QString &path)
{
    // As a window manager does, the dialog on top is the active window.
    if (QWidget *dialog = name->window(); !dialog->isActiveWindow()) {
        dialog->activateWindow();
        QTest::qWaitForWindowActive(dialog, 2000);
    }
    name->setFocus();
    // This replaces whatever the process had on the clipboard. Ctrl+A before Ctrl+V makes the path
    // take the place of the field's old text, so repeated calls do not pile paths up.
    QGuiApplication::clipboard()->setText(path);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// The environment and the Qt attribute are set before the context is built, so the start-up finds
// them in place. A test that wants another home calls moveToFreshHome() first, because the bus
// address is made from HOME as it stands here.
JourneyApp::JourneyApp(const QStringList &arguments)
{
    // The start-up's outside calls stay on this machine: the release check goes to a closed
    // loopback port, the keyring is absent (the preferences fallback holds the secrets).
    qputenv("HALVANE_RELEASE_SERVER_ORIGIN", QStringLiteral("http://127.0.0.1:%1").arg(freePort()).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + qgetenv("HOME") + "/no-bus");
    // The file dialog is Qt's own, which a journey can fill like a user.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_context = std::make_unique<AppContext>();
    // The program name takes the first place, as in argv, so the caller's arguments begin at index
    // 1.
    m_context->commandLineArguments = QStringList { QStringLiteral("halvane") } + arguments;
    buildUiStartupSequence(*m_context).run();
}

JourneyApp::~JourneyApp()
{
    // Open dialogs are rejected and pending events run while the context still exists, since the
    // code that reacts to a closing dialog may use objects the context owns.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    QCoreApplication::processEvents();
    m_context.reset();
}

RootWindow &JourneyApp::window()
{
    return *m_context->rootWindow;
}

QString JourneyApp::location() const
{
    return m_context->rootWindow->router()->currentLocation();
}

// The XDG variables are set along with HOME because a value already in the environment would win
// over the default under HOME. The change is process-wide and is seen by whatever reads the
// variables afterwards.
QString JourneyApp::moveToFreshHome()
{
    const QString home = makeTempDir(QStringLiteral("home"));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    return home;
}

// The condition is tested between rounds of event processing and the wait ends as soon as it
// holds. It may run many times, so a condition that also acts, as in acceptFileDialog(), must bear
// being repeated.
bool JourneyApp::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// The lookup starts afresh on every poll, so a control created or shown during the wait is still
// found. The first match wins; when two visible controls share a name, the order of the windows
// and their children decides, and a narrower type is the way to tell them apart.
QWidget *JourneyApp::findWidget(const QString &name, const QMetaObject *type, int timeoutMs)
{
    QWidget *found = nullptr;
    waitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!top->isVisible())
                    continue;
                QList<QWidget *> candidates = top->findChildren<QWidget *>();
                // findChildren() leaves out the widget it is called on, so the window itself is
                // added to be matched by name too.
                candidates.prepend(top);
                for (QWidget *widget : candidates) {
                    // cast() gives null for a widget that is not of the wanted class, which is why
                    // the qobject_cast in find() succeeds on whatever is returned here.
                    if (!type->cast(widget) || !shownTo(widget))
                        continue;
                    if (widget->accessibleName() == name || textOf(widget) == name) {
                        found = widget;
                        return true;
                    }
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool JourneyApp::click(const QString &name)
{
    QWidget *widget = findWidget(name, &QWidget::staticMetaObject);
    if (!widget)
        return false;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    return true;
}

// The result is true only if the field ends up holding exactly `text`; a validator or a length
// limit that drops characters makes it false. text() gives the real content even where the field
// shows dots, so this works for secrets as well.
bool JourneyApp::type(const QString &field, const QString &text)
{
    auto *edit = find<QLineEdit>(field);
    if (!edit)
        return false;
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    edit->setFocus();
    // Selects what the field holds, so that the first key typed replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    return edit->text() == text;
}

// Waits twice: for the list to show, then for the row, as a model may fill after its view appears.
// Only column 0 of the top level is searched, by display text or accessible text.
bool JourneyApp::clickRow(const QString &list, const QString &row, Qt::KeyboardModifiers modifiers)
{
    auto *view = find<QAbstractItemView>(list);
    if (!view)
        return false;
    QModelIndex index;
    waitFor([&] {
        // The model is read again on each try, because the view may get one, or another one,
        // during the wait.
        QAbstractItemModel *model = view->model();
        for (int i = 0; model && i < model->rowCount(); ++i) {
            const QModelIndex candidate = model->index(i, 0);
            if (candidate.data(Qt::DisplayRole).toString() == row
                || candidate.data(Qt::AccessibleTextRole).toString() == row) {
                index = candidate;
                return true;
            }
        }
        return false;
    });
    if (!index.isValid())
        return false;
    // Scrolling comes before visualRect(), which is relative to the viewport and would lie outside
    // it for a row out of sight. The click goes to the viewport, the widget that receives an item
    // view's mouse events.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
    return true;
}

// Reads the rows as they are once the list is visible and does not wait for rows to arrive. An
// empty result stands for an empty list as well as for no list within 5 seconds.
QStringList JourneyApp::rowTexts(const QString &list)
{
    QStringList texts;
    auto *view = find<QAbstractItemView>(list, 5000);
    if (!view || !view->model())
        return texts;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        texts << view->model()->index(i, 0).data(Qt::DisplayRole).toString();
    return texts;
}

// A snapshot without any wait: it is empty when the current route's page is not the file browser
// or has no rows yet, so a test that expects names polls it with waitFor().
QStringList JourneyApp::listingNames()
{
    QStringList names;
    auto *page = qobject_cast<FileBrowserPage *>(window().router()->current()->page.data());
    if (!page)
        return names;
    QAbstractItemView *view = page->findChild<QAbstractItemView *>();
    for (int i = 0; view && view->model() && i < view->model()->rowCount(); ++i)
        names << view->model()->index(i, 0).data(Qt::DisplayRole).toString();
    return names;
}

// The "more" button is not a widget that findWidget() could find but an area the delegate assigns
// within the row. Its place is therefore asked of the same delegate through trailingRect(), and
// the view must use an EntryItemDelegate.
bool JourneyApp::openRowActions(const QString &row)
{
    auto *view = find<QAbstractItemView>(QStringLiteral("Entries"));
    auto *delegate = view ? qobject_cast<EntryItemDelegate *>(view->itemDelegate()) : nullptr;
    if (!delegate)
        return false;
    QModelIndex index;
    waitFor([&] {
        QAbstractItemModel *model = view->model();
        for (int i = 0; model && i < model->rowCount(); ++i) {
            if (model->index(i, 0).data(Qt::DisplayRole).toString() == row) {
                index = model->index(i, 0);
                return true;
            }
        }
        return false;
    });
    if (!index.isValid())
        return false;
    view->scrollTo(index);
    const QPoint at = delegate->trailingRect(view->visualRect(index)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// For a menu that is open without holding the caller; answerMenu() is the armed counterpart. A
// disabled item does not match, so the wait also covers an item that becomes enabled late.
bool JourneyApp::chooseMenuItem(const QString &text, int timeoutMs)
{
    QMenu *menu = nullptr;
    QAction *action = nullptr;
    waitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *candidate = qobject_cast<QMenu *>(top);
                if (!candidate || !candidate->isVisible())
                    continue;
                for (QAction *item : candidate->actions()) {
                    // text() gives a copy, so stripping the mnemonic leaves the action as it is:
                    // "&Rename" matches "Rename".
                    if (item->text().remove(QLatin1Char('&')) == text && item->isEnabled()) {
                        menu = candidate;
                        action = item;
                        return true;
                    }
                }
            }
            return false;
        },
        timeoutMs);
    // The menu and the action are set together, so one check covers both.
    if (!menu)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    return true;
}

// Needs a dialog that does not block the caller; one run by exec() takes answerFileDialog(), armed
// beforehand. Both waits have their own time-out, so the call can last up to twice `timeoutMs`.
bool JourneyApp::acceptFileDialog(const QString &path, int timeoutMs)
{
    QFileDialog *dialog = nullptr;
    waitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QFileDialog *>(top); candidate && candidate->isVisible())
                    dialog = candidate;
            }
            return dialog != nullptr;
        },
        timeoutMs);
    if (!dialog)
        return false;
    // The object name Qt gives the name field of its own dialog; a native dialog would have no
    // such child.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    // The dialog may go into a folder of the path while it is given (when its listing has come
    // by then) and keep only the rest: the name is given again until it stands whole.
    return waitFor(
        [&] {
            pasteFileName(name, path);
            if (name->text() == path)
                QTest::keyClick(name, Qt::Key_Return);
            return !dialog->isVisible();
        },
        timeoutMs);
}

// Steps are not queued: each has its own timer, and one acts as soon as its own condition is met,
// whatever the order of arming. With the defaults a step gets up to about 1200 tries (60000 ms /
// 50 ms). `act` must return false until its work is done, since true ends the step.
void JourneyApp::whenShown(std::function<bool()> act, int timeoutMs)
{
    ++*m_armed;
    auto *timer = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    // The closure holds its own share of the counter, so a timer that outlives this object, being
    // a child of qApp, still counts on valid memory.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, deadline, armed = m_armed] {
        if (act()) {
            --*armed;
            timer->deleteLater();
        } else if (deadline->hasExpired()) {
            // The counter is not lowered here, so answered() stays false after a step that timed
            // out.
            ADD_FAILURE() << "an armed dialog step did not come";
            timer->deleteLater();
        }
    });
    timer->start(50);
}

namespace {

// Applying `has` to each visible dialog lets a step pass over other open dialogs and wait for the
// one with its controls.
QWidget *shownDialogWith(const std::function<bool(QWidget *)> &has)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(top) && top->isVisible() && has(top))
            return top;
    }
    return nullptr;
}

QAbstractButton *buttonIn(QWidget *dialog, const QString &text)
{
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && (button->text().remove(u'&') == text || button->accessibleName() == text))
            return button;
    }
    return nullptr;
}

} // namespace

void JourneyApp::answerButton(const QString &button)
{
    whenShown([button] {
        QWidget *dialog = shownDialogWith([&](QWidget *d) { return buttonIn(d, button) != nullptr; });
        if (!dialog)
            return false;
        QAbstractButton *target = buttonIn(dialog, button);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        return true;
    });
}

// The field and the button must be in the same visible dialog before anything is typed, so a
// dialog that is still being filled gets no half answer. Nothing is selected first, unlike in
// type(): the text goes in at the cursor or over an existing selection.
void JourneyApp::answerText(const QString &field, const QString &text, const QString &button)
{
    whenShown([field, text, button] {
        const auto edit = [&](QWidget *d) -> QLineEdit * {
            for (QLineEdit *candidate : d->findChildren<QLineEdit *>()) {
                if (candidate->isVisible() && candidate->accessibleName() == field)
                    return candidate;
            }
            return nullptr;
        };
        QWidget *dialog = shownDialogWith([&](QWidget *d) { return edit(d) && buttonIn(d, button); });
        if (!dialog)
            return false;
        QLineEdit *line = edit(dialog);
        line->setFocus();
        QTest::keyClicks(line, text);
        QAbstractButton *target = buttonIn(dialog, button);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        return true;
    });
}

void JourneyApp::answerFileDialog(const QString &path)
{
    whenShown([path] {
        QWidget *dialog
            = shownDialogWith([](QWidget *d) { return qobject_cast<QFileDialog *>(d) != nullptr; });
        if (!dialog)
            return false;
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return false;
        // A list of files is given as quoted names, as the dialog reads several; then "Open".
        const QString typed = u'"' + path + u'"';
        pasteFileName(name, typed);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QAbstractButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        // A dialog for saving has no Open button, and button() then gives null.
        if (!open)
            open = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        // The dialog may go into a folder of the path while it is given (when its listing has
        // come by then) and keep only the rest: then the next try gives it again.
        if (!open || name->text() != typed || !open->isEnabled())
            return false;
        QTest::mouseClick(open, Qt::LeftButton, Qt::NoModifier, open->rect().center());
        // A click that only led into a folder leaves the dialog open; false then makes the timer
        // try again.
        return !dialog->isVisible();
    });
}

// The armed form of chooseMenuItem(), for a menu whose exec() holds the click that opens it.
void JourneyApp::answerMenu(const QString &item)
{
    whenShown([item] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<QMenu *>(top);
            if (!menu || !menu->isVisible())
                continue;
            for (QAction *action : menu->actions()) {
                if (action->text().remove(u'&') == item && action->isEnabled()) {
                    QTest::mouseClick(
                        menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    return true;
                }
            }
        }
        return false;
    });
}

// No real drag takes place: the two events are built here and sent straight to the control, and
// each send returns once it is handled. The mime data lives on this stack, so it is valid only
// during the call.
bool JourneyApp::dropFiles(const QString &target, const QStringList &paths)
{
    QWidget *widget = findWidget(target, &QWidget::staticMetaObject);
    if (!widget)
        return false;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    // A target that refuses the enter would get no drop from a real drag either, so the step ends
    // here.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

// True as well when nothing was ever armed, so it says something only after the steps are armed;
// poll it with waitFor() after the action that opens the dialog.
bool JourneyApp::answered() const
{
    return *m_armed == 0;
}

} // namespace halvane::test
