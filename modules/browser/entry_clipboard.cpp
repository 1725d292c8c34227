/*
 * Keeps the entries and local files that wait for a destination, and emits changed() after each
 * update so that views can read the new state. The bar's flag is separate from both lists, so the
 * bar can return without touching them.
 */
#include "browser/entry_clipboard.h"

#include "browser/browser_controller.h"

namespace halvane {

EntryClipboard::EntryClipboard(BrowserController *browser, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
{ }

void EntryClipboard::startClipboard(const FileEntryList &entries)
{
    m_entries = entries;
    m_active = true;
    Q_EMIT changed();
}

void EntryClipboard::showClipboardTargetBar()
{
    m_active = true;
    Q_EMIT changed();
}

void EntryClipboard::clearClipboardAndSelection()
{
    m_entries = {};
    m_localItems = {};
    m_active = false;
    Q_EMIT changed();
    // Runs after changed(), so listeners see the emptied clipboard before the selection goes. The
    // controller may be null.
    if (m_browser)
        m_browser->clearSelection();
}

bool EntryClipboard::addCommandLinePath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !(info.isFile() || info.isDir()))
        return false;
    // A path given twice is kept twice; a rejected one changes nothing and emits no signal.
    m_localItems.append({ path, SharedItemKind::OTHER });
    showClipboardTargetBar();
    return true;
}

void EntryClipboard::resumeWithLocalItems()
{
    if (!m_localItems.isEmpty())
        showClipboardTargetBar();
}

} // namespace halvane
