/*
 * Keeps one entry per type and hands out its object, calling a lazy entry's factory on the first
 * read. addEntry maps the type to a position in m_entries, resolve finds or makes the object
 * there, and m_madeOrder lists the owned ones for dispose.
 */
#include "core/startup/dependency_scope.h"

namespace halvane {

DependencyScope::~DependencyScope()
{
    dispose();
}

void DependencyScope::requireInstance(const void *instance, const std::type_info &type)
{
    if (!instance)
        throw DependencyScopeError(std::string("No instance given for ") + type.name());
}

void DependencyScope::addEntry(std::type_index type, Entry entry)
{
    if (m_disposed)
        throw DependencyScopeError("The dependency scope is disposed");
    // Checked before either container changes: emplace would keep the old index while push_back
    // still added an entry that no type leads to.
    if (m_index.contains(type))
        throw DependencyScopeError("Registered twice: " + entry.typeName.toStdString());
    m_index.emplace(type, m_entries.size());
    m_entries.push_back(std::move(entry));
}

void *DependencyScope::resolve(const std::type_info &type)
{
    if (m_disposed)
        throw DependencyScopeError("The dependency scope is disposed");
    const auto it = m_index.find(std::type_index(type));
    if (it == m_index.end())
        throw DependencyScopeError(std::string("Not registered: ") + type.name());
    const std::size_t index = it->second;
    if (m_entries[index].instance)
        return m_entries[index].instance;
    // If A's factory reads B and B's reads A, the second read of A finds the flag set and throws
    // instead of recursing without end.
    if (m_entries[index].making)
        throw DependencyScopeError("Factory reads its own entry: " + m_entries[index].typeName.toStdString());

    // The factory may read (and so make) other entries; no reference into the list is held meanwhile.
    m_entries[index].making = true;
    Made made;
    try {
        made = m_entries[index].factory();
    } catch (...) {
        // Cleared so that a later read can call the factory again.
        m_entries[index].making = false;
        throw;
    }
    Entry &entry = m_entries[index];
    entry.making = false;
    if (!made.instance)
        throw DependencyScopeError("Factory gave no instance for " + entry.typeName.toStdString());
    entry.instance = made.instance;
    entry.deleter = std::move(made.deleter);
    // Recorded after the factory returns, so objects made on the way are listed earlier and
    // deleted later than this one.
    if (entry.deleter)
        m_madeOrder.push_back(index);
    return entry.instance;
}

void DependencyScope::dispose()
{
    if (m_disposed)
        return;
    // Set first: a dispose called again from a deleter returns at once.
    m_disposed = true;
    for (auto it = m_madeOrder.rbegin(); it != m_madeOrder.rend(); ++it) {
        Entry &entry = m_entries[*it];
        const std::function<void()> deleter = std::move(entry.deleter);
        entry.instance = nullptr;
        deleter();
    }
    m_madeOrder.clear();
}

} // namespace halvane
