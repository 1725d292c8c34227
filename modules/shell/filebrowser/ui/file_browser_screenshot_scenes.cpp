#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"
#include "browser/entry_clipboard.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_error.h"
#include "core/settings/preferences_store.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/browser_commands.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/ui/pages/screenshot_scenes.h"

#include <QDir>

namespace halvane {

namespace {

void useListMode(FileListMode mode)
{
    auto *settings = AppSettings::instance();
    if (!settings)
        return;
    try {
        settings->setFileListMode(mode);
    } catch (const PreferencesError &) {
        // The tool's settings start unloaded; give them a private store in its home.
        settings->loadAppSettings(PreferencesStore::open(QDir::home().filePath(QStringLiteral("shared_preferences.json"))));
        settings->setFileListMode(mode);
    }
}

FileEntryList sampleEntries(const QString &folderKey)
{
    struct Sample
    {
        const char *name;
        bool folder;
        qint64 size;
    };
    const Sample samples[] = {
        { "Invoices", true, 0 },
        { "Photos 2026", true, 0 },
        { "Projects", true, 0 },
        { "annual-report.pdf", false, 2480000 },
        { "budget.xlsx", false, 48213 },
        { "holiday.jpg", false, 3145728 },
        { "interview.mp4", false, 184000000 },
        { "meeting-notes.md", false, 2000 },
        { "podcast.mp3", false, 52300000 },
        { "presentation.pptx", false, 9600000 },
        { "proposal.docx", false, 150500 },
        { "readme.txt", false, 512 },
        { "source.zip", false, 72000000 },
        { "unknown.bin", false, 1500 },
    };
    FileEntryList entries;
    const QDateTime when(QDate(2026, 11, 24), QTime(14, 5, 0), Qt::UTC);
    int n = 0;
    for (const auto &sample : samples) {
        const QString name = QString::fromLatin1(sample.name);
        auto entry = newFileEntry(folderKey + name + (sample.folder ? QStringLiteral("/") : QString()), std::nullopt,
            sample.folder);
        if (!sample.folder) {
            entry->file_size = sample.size;
            entry->updated_at = when.addDays(-3 * n++);
        }
        entries.append(entry);
    }
    return entries;
}

FileBrowserPage *samplePage(ScreenshotStage &stage, bool folder, FileListMode mode)
{
    stage.setProfile(ScreenshotStage::sampleS3Profile());
    useListMode(mode);
    auto &context = FileBrowserContext::ensure();
    context.browser->clearSelection();
    context.clipboard->clearClipboardAndSelection();
    std::shared_ptr<ListingPageSource> source;
    if (folder)
        source = std::make_shared<FolderPageSource>(newFileEntry(QStringLiteral("Projects/Halvane/"), std::nullopt, true));
    else
        source = std::make_shared<RootPageSource>();
    source->visibleEntries = sampleEntries(folder ? QStringLiteral("Projects/Halvane/") : QString());
    auto *page = new FileBrowserPage(source, context.browser, context.clipboard);
    stage.showInPageArea(page);
    return page;
}

} // namespace

void registerFileBrowserScreenshotScenes(ScreenshotScenes &scenes)
{
    const std::pair<const char *, FileListMode> modes[] = {
        { "list", FileListMode::list },
        { "compact", FileListMode::compact_list },
        { "grid", FileListMode::grid },
    };
    for (const auto &[suffix, mode] : modes) {
        const FileListMode chosen = mode;
        scenes.add(QStringLiteral("root-") + QLatin1String(suffix),
            [chosen](ScreenshotStage &stage) { samplePage(stage, false, chosen); });
        scenes.add(QStringLiteral("folder-") + QLatin1String(suffix),
            [chosen](ScreenshotStage &stage) { samplePage(stage, true, chosen); });
    }
    scenes.add(QStringLiteral("folder-selection"), [](ScreenshotStage &stage) {
        auto *page = samplePage(stage, true, FileListMode::list);
        const auto &entries = page->page()->visibleEntries;
        page->commands().browser()->toggleEntrySelection(*entries.at(3));
        page->commands().browser()->toggleEntrySelection(*entries.at(5));
    });
    scenes.add(QStringLiteral("folder-target-mode"), [](ScreenshotStage &stage) {
        auto *page = samplePage(stage, true, FileListMode::list);
        FileBrowserContext::current().clipboard->startClipboard({ page->page()->visibleEntries.at(4) });
    });
    scenes.add(QStringLiteral("folder-empty-target-mode"), [](ScreenshotStage &stage) {
        auto *page = samplePage(stage, true, FileListMode::list);
        page->page()->visibleEntries.clear();
        FileBrowserContext::current().clipboard->startClipboard(sampleEntries(QString()).mid(3, 1));
    });
}

} // namespace halvane
