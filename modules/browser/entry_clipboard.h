#pragma once

#include "browser/file_entry.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

namespace halvane {

class BrowserController;

// Kinds of items handed to the application from outside; the command line gives OTHER.
enum class SharedItemKind { IMAGE, VIDEO, TEXT, FILE, URL, OTHER };

struct ClipboardLocalItem
{
    QString path;
    SharedItemKind kind = SharedItemKind::OTHER;

    bool operator==(const ClipboardLocalItem &) const = default;
};

// What waits for a destination folder: remote entries to copy or move, and local files to upload.
// While active, the listing pages show the target bar. UI thread only.
class EntryClipboard : public QObject
{
    Q_OBJECT

public:
    // The controller's selection is cleared with the clipboard.
    explicit EntryClipboard(BrowserController *browser = nullptr, QObject *parent = nullptr);

    const FileEntryList &entries() const { return m_entries; }
    bool active() const { return m_active; }
    const QList<ClipboardLocalItem> &localItems() const { return m_localItems; }

    // Replaces the entries (never adds to them) and shows the bar.
    void startClipboard(const FileEntryList &entries);
    void showClipboardTargetBar();
    // Both lists emptied, the bar hidden, and the browser's selection cleared, even when idle.
    void clearClipboardAndSelection();

    // A path from the command line: kept (as OTHER) and the bar shown only when it is an
    // existing file or folder. Gives whether it was kept.
    bool addCommandLinePath(const QString &path);
    // The application resumed or the root page opened: the bar comes back for waiting local items.
    void resumeWithLocalItems();

Q_SIGNALS:
    void changed();

private:
    BrowserController *m_browser;
    FileEntryList m_entries;
    bool m_active = false;
    QList<ClipboardLocalItem> m_localItems;
};

} // namespace halvane
