/*
 * Changes what assistive technology is told about certain widgets, without subclassing those
 * widgets. The two expose functions mark a widget with a dynamic property, and a factory
 * registered with QAccessible reads the mark and builds the matching interface when one is asked
 * for. Qt caches interfaces, so marking ends by discarding one that was built earlier with another
 * role. The factory and the property must therefore be in place before that last step.
 */
#include "core/ui/accessible_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>

#include <mutex>

namespace halvane {

namespace {

// Serves both as the property that marks the widget and as the object name under which doAction
// finds the PressHolder.
constexpr char kPressProperty[] = "halvaneAccessiblePress";
constexpr char kCurrentPageOnlyProperty[] = "halvaneCurrentPageOnly";

// Holds the press of a widget exposed as a button; a child, so it goes with the widget.
class PressHolder : public QObject
{
public:
    PressHolder(QWidget *widget, std::function<void()> press)
        : QObject(widget)
        , run(std::move(press))
    {
        setObjectName(QString::fromLatin1(kPressProperty));
    }
    std::function<void()> run;
};

class PressableWidget : public QAccessibleWidget
{
public:
    explicit PressableWidget(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Button)
    { }

    QStringList actionNames() const override { return { pressAction() }; }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            return;
        // The holder is looked up by name as a plain QObject and then cast, because PressHolder
        // has no Q_OBJECT macro and so no type of its own for findChild to match.
        auto *holder = dynamic_cast<PressHolder *>(
            widget()->findChild<QObject *>(QString::fromLatin1(kPressProperty), Qt::FindDirectChildrenOnly));
        if (holder && holder->run)
            holder->run();
    }

    // This only tells assistive technology which key presses the widget; handling Space is left to
    // the widget itself.
    QStringList keyBindingsForAction(const QString &) const override { return { QStringLiteral("Space") }; }
};

class CurrentPageStack : public QAccessibleWidget
{
public:
    explicit CurrentPageStack(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::LayeredPane)
    { }

    // An empty stack has no current page and reports no children; otherwise the count is 1,
    // however many pages the stack holds.
    int childCount() const override { return current() ? 1 : 0; }

    QAccessibleInterface *child(int index) const override
    {
        QWidget *page = current();
        return index == 0 && page ? QAccessible::queryAccessibleInterface(page) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && current() && child->object() == current() ? 0 : -1;
    }

private:
    // The cast holds because roleFactory builds this class only after qobject_cast has confirmed a
    // QStackedWidget.
    QWidget *current() const { return static_cast<QStackedWidget *>(widget())->currentWidget(); }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (widget->property(kPressProperty).toBool())
        return new PressableWidget(widget);
    if (widget->property(kCurrentPageOnlyProperty).toBool() && qobject_cast<QStackedWidget *>(widget))
        return new CurrentPageStack(widget);
    // A null result lets Qt go on to its other factories, so unmarked widgets keep their usual
    // interface.
    return nullptr;
}

void installRoleFactory()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(roleFactory); });
}

// An interface made before the widget was marked (a name set in its constructor announces it)
// is dropped, so the next query makes the marked one.
void dropEarlierInterface(QWidget *widget, QAccessible::Role role)
{
    // The query builds an interface if none exists yet. As the widget is already marked, that one
    // comes from roleFactory with the wanted role and is kept; only an older one with a different
    // role is deleted.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && existing->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace

void exposeAsButton(QWidget *widget, std::function<void()> press)
{
    installRoleFactory();
    widget->setProperty(kPressProperty, true);
    new PressHolder(widget, std::move(press));
    dropEarlierInterface(widget, QAccessible::Button);
}

void exposeCurrentPageOnly(QStackedWidget *stack)
{
    installRoleFactory();
    stack->setProperty(kCurrentPageOnlyProperty, true);
    dropEarlierInterface(stack, QAccessible::LayeredPane);
}

} // namespace halvane
