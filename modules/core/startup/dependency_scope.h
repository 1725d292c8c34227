#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace halvane {

class DependencyScopeError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// A type whose instances say when they change: a QObject with a changed() signal.
template <typename T>
concept ChangeNotifying = std::is_base_of_v<QObject, T> && requires
{
    &T::changed;
};

// Where the screens find the state objects, one entry per type, in registration order. An entry
// is a value built at start-up (owned elsewhere), or made by its factory the first time it is read;
// a change-notifying entry can be watched. At disposal the scope deletes what its factories made
// and handed over (a factory may also lend an object that lives elsewhere), newest first.
// Belongs to the UI thread.
class DependencyScope
{
public:
    DependencyScope() = default;
    ~DependencyScope();
    DependencyScope(const DependencyScope &) = delete;
    DependencyScope &operator=(const DependencyScope &) = delete;

    // A value built at start-up.
    template <typename T> void addValue(T *instance)
    {
        requireInstance(instance, typeid(T));
        Entry entry;
        entry.instance = instance;
        add<T>(std::move(entry));
    }

    // Made on first read. The factory gives a std::unique_ptr (the scope owns the object and
    // deletes it at disposal) or a plain pointer (lent: it lives elsewhere).
    template <typename T, typename Factory> void addLazy(Factory factory)
    {
        using Result = std::invoke_result_t<Factory &>;
        Entry entry;
        if constexpr (std::is_pointer_v<Result>) {
            static_assert(std::is_convertible_v<Result, T *>, "the factory must give a T");
            entry.factory = [factory = std::move(factory)]() mutable {
                return Made { static_cast<T *>(factory()), {} };
            };
        } else {
            static_assert(std::is_convertible_v<typename Result::pointer, T *>, "the factory must give a T");
            entry.factory = [factory = std::move(factory)]() mutable {
                std::unique_ptr<T> made = factory();
                T *raw = made.release();
                return Made { raw,
                    raw ? std::function<void()>([raw] { delete raw; }) : std::function<void()>() };
            };
        }
        add<T>(std::move(entry));
    }

    template <typename T> bool contains() const { return m_index.contains(std::type_index(typeid(T))); }
    // Whether the entry exists and holds its object (values always do).
    template <typename T> bool isCreated() const
    {
        const auto it = m_index.find(std::type_index(typeid(T)));
        return it != m_index.end() && m_entries[it->second].instance != nullptr;
    }

    // The entry's object, made now when it is a lazy entry read for the first time. Throws
    // DependencyScopeError for a type that is not registered, or after disposal.
    template <typename T> T &get() { return *static_cast<T *>(resolve(typeid(T))); }

    // get(), and the listener runs (with `context` as receiver) every time the object notifies.
    template <ChangeNotifying T> T &watch(const QObject *context, std::function<void()> listener)
    {
        T &object = get<T>();
        QObject::connect(&object, &T::changed, context, std::move(listener));
        return object;
    }

    int size() const { return int(m_entries.size()); }
    bool isDisposed() const { return m_disposed; }

    // Deletes the objects the scope owns, the last made first. Entries can no longer be read.
    void dispose();

private:
    struct Made
    {
        void *instance = nullptr;
        std::function<void()> deleter;
    };
    struct Entry
    {
        void *instance = nullptr;
        std::function<Made()> factory;
        std::function<void()> deleter;
        QString typeName;
        bool making = false;
    };

    template <typename T> void add(Entry entry)
    {
        entry.typeName = QString::fromLatin1(typeid(T).name());
        addEntry(std::type_index(typeid(T)), std::move(entry));
    }

    static void requireInstance(const void *instance, const std::type_info &type);
    void addEntry(std::type_index type, Entry entry);
    void *resolve(const std::type_info &type);

    // A deque: a factory that registers more entries leaves the running one in place.
    std::deque<Entry> m_entries;
    std::unordered_map<std::type_index, std::size_t> m_index;
    // Indices of owned objects in the order they were made.
    std::vector<std::size_t> m_madeOrder;
    bool m_disposed = false;
};

} // namespace halvane
