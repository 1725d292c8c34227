#include "journey_app.h"

#include "ui_startup.h"

#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/root_window.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace halvane::test {

namespace {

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

} // namespace

JourneyApp::JourneyApp()
{
    // The start-up's outside calls stay on this machine: the release check goes to a closed
    // loopback port, the keyring is absent (the preferences fallback holds the secrets).
    qputenv("HALVANE_RELEASE_SERVER_ORIGIN", QStringLiteral("http://127.0.0.1:%1").arg(freePort()).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + qgetenv("HOME") + "/no-bus");
    // The file dialog is Qt's own, which a journey can fill like a user.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_context = std::make_unique<AppContext>();
    m_context->commandLineArguments = QStringList { QStringLiteral("halvane") };
    buildUiStartupSequence(*m_context).run();
}

JourneyApp::~JourneyApp()
{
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

bool JourneyApp::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

QWidget *JourneyApp::findWidget(const QString &name, const QMetaObject *type, int timeoutMs)
{
    QWidget *found = nullptr;
    waitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!top->isVisible())
                    continue;
                QList<QWidget *> candidates = top->findChildren<QWidget *>();
                candidates.prepend(top);
                for (QWidget *widget : candidates) {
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

bool JourneyApp::type(const QString &field, const QString &text)
{
    auto *edit = find<QLineEdit>(field);
    if (!edit)
        return false;
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    return edit->text() == text;
}

bool JourneyApp::clickRow(const QString &list, const QString &row, Qt::KeyboardModifiers modifiers)
{
    auto *view = find<QAbstractItemView>(list);
    if (!view)
        return false;
    QModelIndex index;
    waitFor([&] {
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
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
    return true;
}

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
    if (!menu)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    return true;
}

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
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, path);
    QTest::keyClick(name, Qt::Key_Return);
    return waitFor([&] { return !dialog->isVisible(); }, timeoutMs);
}

} // namespace halvane::test
