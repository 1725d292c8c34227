#pragma once

#include "app_context.h"

#include <QAbstractItemView>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace halvane {
class RootWindow;
}

namespace halvane::test {

// The application as start-up assembles it (the same composition root as the executable), in
// this process with real widgets on the offscreen platform, in the test's own home. A journey
// drives it only as a user would: controls found by their accessible name (or shown text),
// pointer clicks, keys, the file dialog.
class JourneyApp
{
public:
    // `arguments` follow the program name on the command line (a link, a path), as a start
    // from the desktop gives them.
    explicit JourneyApp(const QStringList &arguments = {});
    ~JourneyApp();
    JourneyApp(const JourneyApp &) = delete;
    JourneyApp &operator=(const JourneyApp &) = delete;

    AppContext &context() { return *m_context; }
    RootWindow &window();
    QString location() const;

    // Points HOME and the XDG folders at a new empty folder, for an instance started after this
    // one on another user's machine; gives that home.
    static QString moveToFreshHome();

    // Waits on the event loop until the condition holds; false after the time-out (a safety net
    // for a busy machine, never a pause).
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 60000);

    // The visible widget of type T whose accessible name or text is `name`, in any top-level
    // window (dialogs included); waits for it. Null after the time-out.
    template <typename T = QWidget> T *find(const QString &name, int timeoutMs = 30000)
    {
        return qobject_cast<T *>(findWidget(name, &T::staticMetaObject, timeoutMs));
    }
    QWidget *findWidget(const QString &name, const QMetaObject *type, int timeoutMs = 30000);

    // A pointer click in the middle of the control; false when it is not found.
    bool click(const QString &name);
    // Focuses the field by a click and types the text.
    bool type(const QString &field, const QString &text);
    // A pointer click on the row of a list (found by its accessible name) that shows `row`.
    bool clickRow(const QString &list, const QString &row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The texts of a list's rows, as a screen reader reads them.
    QStringList rowTexts(const QString &list);
    // The texts of the listing page on screen.
    QStringList listingNames();
    // A pointer click on the "more" button of the listing's row that shows `row`: its actions.
    bool openRowActions(const QString &row);
    // Picks and confirms the item of the open menu (a popup) with that text.
    bool chooseMenuItem(const QString &text, int timeoutMs = 30000);
    // Fills the open (non-native) file dialog with the path and accepts it.
    bool acceptFileDialog(const QString &path, int timeoutMs = 30000);

    // Arms a step for a dialog the next action opens: `act` is tried every 50 ms on the event
    // loop (the nested loop of a modal dialog included) until it gives true or the time runs out.
    void whenShown(std::function<bool()> act, int timeoutMs = 60000);
    // Armed steps: presses the button with that text in the shown dialog; types into the shown
    // dialog's field (by accessible name) and presses the button; fills and accepts the file dialog.
    void answerButton(const QString &button);
    void answerText(const QString &field, const QString &text, const QString &button);
    void answerFileDialog(const QString &path);
    // Drags local files from the desktop and drops them on the control (a copy, as uploads take).
    bool dropFiles(const QString &target, const QStringList &paths);
    // Picks the item of the menu that pops up.
    void answerMenu(const QString &item);
    // Whether every armed step has acted.
    bool answered() const;

private:
    std::unique_ptr<AppContext> m_context;
    std::shared_ptr<int> m_armed = std::make_shared<int>(0);
};

} // namespace halvane::test
