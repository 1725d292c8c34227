/*
 * Checks a container that holds one entry per type, either an existing object lent to it or a
 * factory that runs on first read. The helper classes make its effects visible: a counter object
 * signals each change and records its name in a shared list when destroyed. The tests follow an
 * entry from registration through reading and watching to disposal, and cover the misuses that
 * must throw.
 */
#include "core/startup/dependency_scope.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Names are appended in order of destruction, which lets a test check the order and not just the
// number of deletions. SetUp empties the list because it outlives each test.
QStringList gone;

class Counter : public QObject
{
    Q_OBJECT

public:
    explicit Counter(QString name = {})
        : m_name(std::move(name))
    { }
    // Counters without a name leave no trace, so tests that do not look at lifetimes need not care
    // about the list.
    ~Counter() override
    {
        if (!m_name.isEmpty())
            gone.append(m_name);
    }
    void bump()
    {
        // The value changes before the signal goes out, so a directly connected slot already sees
        // the new one.
        ++value;
        Q_EMIT changed();
    }
    int value = 0;

Q_SIGNALS:
    void changed();

private:
    QString m_name;
};

// A separate type gives a separate entry: the scope keeps it apart from Counter although it
// derives from it.
class OtherCounter : public Counter
{
    Q_OBJECT

public:
    using Counter::Counter;
};

// A plain service without notifications.
struct AccessHook
{
    int calls = 0;
};

class DependencyScopeTest : public ::testing::Test
{
protected:
    void SetUp() override { gone.clear(); }
};

} // namespace

TEST_F(DependencyScopeTest, ValuesAreTheRegisteredInstancesAndStayTheirOwners)
{
    Counter settings(QStringLiteral("settings"));
    {
        DependencyScope scope;
        scope.addValue(&settings);
        EXPECT_TRUE(scope.isCreated<Counter>());
        EXPECT_EQ(&scope.get<Counter>(), &settings);
    }
    EXPECT_TRUE(gone.isEmpty()) << "the scope does not delete values";
}

TEST_F(DependencyScopeTest, LazyEntriesAreMadeOnFirstReadOnly)
{
    DependencyScope scope;
    int made = 0;
    scope.addLazy<AccessHook>([&] {
        ++made;
        return std::make_unique<AccessHook>();
    });
    EXPECT_EQ(made, 0);
    // Asking whether an entry exists must not run its factory.
    EXPECT_FALSE(scope.isCreated<AccessHook>());
    AccessHook &first = scope.get<AccessHook>();
    AccessHook &second = scope.get<AccessHook>();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(&first, &second);
    EXPECT_TRUE(scope.isCreated<AccessHook>());
}

TEST_F(DependencyScopeTest, WatchersRebuildWhenTheirEntryNotifies)
{
    DependencyScope scope;
    Counter transfers;
    scope.addValue(&transfers);
    scope.addLazy<OtherCounter>([] { return std::make_unique<OtherCounter>(); });

    QObject reader;
    int transferRebuilds = 0;
    int otherRebuilds = 0;
    scope.watch<Counter>(&reader, [&] { ++transferRebuilds; });
    OtherCounter &other = scope.watch<OtherCounter>(&reader, [&] { ++otherRebuilds; });
    EXPECT_TRUE(scope.isCreated<OtherCounter>()) << "watching reads, and so makes, the entry";

    // The counts below are exact, so they also show that registering a watcher does not call it,
    // and that a signal from one entry does not reach the watcher of another.
    transfers.bump();
    transfers.bump();
    other.bump();
    EXPECT_EQ(transferRebuilds, 2);
    EXPECT_EQ(otherRebuilds, 1);
}

TEST_F(DependencyScopeTest, DisposalDeletesWhatFactoriesMadeNewestFirstAndNotWhatWasLent)
{
    Counter lent(QStringLiteral("lent"));
    auto scope = std::make_unique<DependencyScope>();
    scope->addLazy<Counter>([] { return std::make_unique<Counter>(QStringLiteral("first")); });
    scope->addLazy<OtherCounter>([] { return std::make_unique<OtherCounter>(QStringLiteral("second")); });
    // A factory that returns a raw pointer only lends the object, whereas a unique_ptr hands it
    // over. This one must not be deleted on disposal.
    scope->addLazy<QObject>([&lent] { return static_cast<QObject *>(&lent); });
    scope->addLazy<AccessHook>([] { return std::make_unique<AccessHook>(); });

    // Reading order, not registration order, decides the age of an entry. OtherCounter is made
    // first and Counter after it, so newest first gives "first" and then "second". The AccessHook
    // factory is never run, which leaves nothing to delete for it.
    scope->get<OtherCounter>();
    scope->get<Counter>();
    scope->get<QObject>();
    scope->dispose();
    EXPECT_EQ(gone, (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
    EXPECT_TRUE(scope->isDisposed());
    EXPECT_THROW(scope->get<Counter>(), DependencyScopeError);
    scope.reset();
    EXPECT_EQ(gone.size(), 2) << "disposal happens once";
}

TEST_F(DependencyScopeTest, MisuseIsAnError)
{
    DependencyScope scope;
    EXPECT_THROW(scope.get<Counter>(), DependencyScopeError);
    Counter one;
    scope.addValue(&one);
    EXPECT_THROW(scope.addValue(&one), DependencyScopeError);
    EXPECT_THROW(scope.addValue<OtherCounter>(nullptr), DependencyScopeError);

    // A factory that reads its own entry would recurse without end. The scope throws from the
    // inner read instead, and the entry still counts as not created afterwards.
    scope.addLazy<AccessHook>([&scope]() -> std::unique_ptr<AccessHook> {
        scope.get<AccessHook>();
        return std::make_unique<AccessHook>();
    });
    EXPECT_THROW(scope.get<AccessHook>(), DependencyScopeError);
    EXPECT_FALSE(scope.isCreated<AccessHook>());
}

TEST_F(DependencyScopeTest, FactoriesMayReadOtherEntries)
{
    DependencyScope scope;
    Counter settings;
    settings.value = 7;
    scope.addValue(&settings);
    // A nested read of a different entry is allowed while a factory runs: the value 7 is read here
    // and gives 7 + 1 = 8.
    scope.addLazy<OtherCounter>([&scope] {
        auto made = std::make_unique<OtherCounter>();
        made->value = scope.get<Counter>().value + 1;
        return made;
    });
    EXPECT_EQ(scope.get<OtherCounter>().value, 8);
    EXPECT_EQ(scope.size(), 2);
}

#include "dependency_scope_test.moc"
