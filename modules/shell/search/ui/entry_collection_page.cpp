/*
 * Sets up the listing page for special collections and, when the source is the trash, adds a
 * browse bar button that opens the clean-up dialog.
 */
#include "shell/search/ui/entry_collection_page.h"

#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/search/ui/cleanup_trash_dialog.h"

#include <QToolButton>

namespace halvane {

EntryCollectionPage::EntryCollectionPage(std::shared_ptr<ListingPageSource> page, BrowserController *browser,
    EntryClipboard *clipboard, QWidget *parent, FileBrowserPageServices services)
    : FileBrowserPage(std::move(page), browser, clipboard, std::move(services), parent)
{
    // The constructor's page argument was moved into the base class, so the source is read back
    // through the accessor, whose name the parameter hides.
    setAccessibleName(FileBrowserPage::page()->title);
    if (FileBrowserPage::page()->kind() != ListingKind::trash)
        return;
    setBrowseBarActions([this, browser](QWidget *bar) -> QList<QWidget *> {
        auto *cleanup = browserIconButton(bar, browserGlyph(QStringLiteral("cleanup")), QStringLiteral("Cleanup trash"), 22);
        cleanup->setObjectName(QStringLiteral("cleanupTrash"));
        connect(cleanup, &QToolButton::clicked, this, [this, browser] { showCleanupTrashDialog(this, browser); });
        return { cleanup };
    });
}

} // namespace halvane
