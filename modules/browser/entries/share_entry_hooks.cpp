/*
 * Builds the two callbacks that complete the rows of a received share and find their parent
 * folders. Both turn the row into a FileEntry, work on that with the share's name decoder, and
 * turn the result back into a row. They hold one decoder in common, which lives as long as either
 * callback does.
 */
#include "browser/entries/share_entry_hooks.h"

#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_names.h"
#include "browser/entries/entry_row_map.h"

#include <mutex>

namespace halvane {

namespace {

struct LazyDecoder
{
    explicit LazyDecoder(StorageProfile p)
        : profile(std::move(p))
    { }

    const EntryNameDecoder &get()
    {
        // Worker threads may arrive here together: one builds the decoder while the others wait,
        // and later calls reuse it.
        std::call_once(once, [this] { decoder = EntryNameDecoder(profile); });
        return decoder;
    }

    StorageProfile profile;
    std::once_flag once;
    EntryNameDecoder decoder;
};

} // namespace

ShareEntryHooks shareEntryHooks(const StorageProfile &profile)
{
    auto names = std::make_shared<LazyDecoder>(profile);
    ShareEntryHooks hooks;
    hooks.completeEntry = [names](EntryRow &row) {
        const FileEntryPtr entry = fileEntryFromEntryRow(row);
        // Drops the path that came with the row, so that completion starts from the key.
        entry->filePath.reset();
        completeEntryFromKey(*entry, &names->get());
        row = entryRowOf(*entry);
    };
    hooks.parentFolder = [names](const EntryRow &row) -> std::optional<EntryRow> {
        const FileEntryPtr entry = fileEntryFromEntryRow(row);
        const FileEntryPtr parent = parentFolderEntry(*entry, &names->get());
        if (!parent)
            return std::nullopt;
        if (!parent->filePath)
            completeEntryFromKey(*parent, &names->get());
        return entryRowOf(*parent);
    };
    return hooks;
}

} // namespace halvane
