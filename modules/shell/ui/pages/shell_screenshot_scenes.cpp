/*
 * Registers the shell's screenshot scenes: pages, empty and error states, toasts, dialogs and
 * overlays. Registration only stores functions; the content is made when a scene is run with a
 * stage. Within a scene the order matters: sample logs and the profile come first, then the page
 * or widget that reads them, then whatever lies on top. Scenes that need finished content run a
 * local event loop until it is there.
 */
#include "shell/ui/routing/shell_routes.h"

#include "profiles/display_error.h"
#include "browser/listing_page_source.h"
#include "shell/ui/feedback/busy_spinner_overlay.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/pages/load_error_view.h"
#include "shell/ui/pages/logs_page.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/root_window.h"
#include "shell/ui/window/svg_icon.h"

#include <QEventLoop>
#include <QTimer>

namespace halvane {

namespace {

// Builds the view an empty listing would show, from the texts and icon of its page source. A named
// icon is loaded as SVG, otherwise the asset's file name is put behind the resource folder. The
// widget has no parent yet; showInPageArea() gives it one.
EmptyStateMessage *emptyListing(const ListingPageSource &source)
{
    EmptyStateOptions options;
    options.title = source.emptyTitle;
    options.message = source.emptyText;
    if (source.icon)
        options.icon = svgIcon(*source.icon);
    else
        options.asset = QStringLiteral(":/icons/shell/") + source.iconAsset.value_or(QString());
    return new EmptyStateMessage(options);
}

} // namespace

void registerShellScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("about"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/about"));
    });
    scenes.add(QStringLiteral("logs"), [](ScreenshotStage &stage) {
        // The logs page starts its read in its constructor, so the records must exist before
        // navigate() builds it.
        ScreenshotStage::seedSampleLogs();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/logs"));
    });
    scenes.add(QStringLiteral("logs-sync-photos"), [](ScreenshotStage &stage) {
        ScreenshotStage::seedSampleLogs();
        stage.setProfile(ScreenshotStage::sampleRcloneProfile());
        // The last part of the path is the logger's name; two of the sample records carry it, so
        // the list has the rows "#0" and "#1".
        stage.navigate(QStringLiteral("/logs/sync-photos"));
    });
    scenes.add(QStringLiteral("empty-state"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.showInPageArea(emptyListing(RootPageSource()));
    });
    scenes.add(QStringLiteral("empty-state-trash"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        stage.showInPageArea(emptyListing(TrashPageSource()));
    });
    scenes.add(QStringLiteral("load-error"), [](ScreenshotStage &stage) {
        // LoadErrorView looks up the current profile while it is built, so the profile has to be
        // set first.
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        DisplayError error(QStringLiteral("The bucket team-archive does not exist"));
        // A lambda that does nothing still counts as a given retry, unlike the constructor's empty
        // default.
        stage.showInPageArea(new LoadErrorView(error, [] {}));
    });
    scenes.add(QStringLiteral("load-error-no-connection"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleRcloneProfile());
        DisplayError error(QStringLiteral("Connection refused"));
        // The flag alone selects the "No connection" case. That case has a fixed text, so
        // "Connection refused" does not appear in the picture.
        error.setNetworkError(true);
        stage.showInPageArea(new LoadErrorView(error, [] {}));
    });
    scenes.add(QStringLiteral("load-error-compact"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        DisplayError error(QStringLiteral("Access Denied"));
        // Same kind of error as in "load-error", but with the compact option, the third argument.
        stage.showInPageArea(new LoadErrorView(
            error, [] {}, true));
    });
    scenes.add(QStringLiteral("drawer-no-profile"),
        [](ScreenshotStage &stage) { stage.showInPageArea(emptyListing(RootPageSource())); });
    scenes.add(QStringLiteral("toast-error"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.showInPageArea(emptyListing(RootPageSource()));
        // Raised after the page is in place, so the toast has a listing behind it.
        showErrorToast(QStringLiteral("Rename failed: the name already exists"));
    });
    scenes.add(QStringLiteral("toast-warning"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleRcloneProfile());
        stage.showInPageArea(emptyListing(RootPageSource()));
        showWarningToast(QStringLiteral("This back-end doesn't support storage stats."));
    });
    scenes.add(QStringLiteral("confirm-quit"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.showInPageArea(emptyListing(RootPageSource()));
        // The dialog has to be open before openConfirmDialog() can hand it to the stage, so these
        // two lines cannot change places.
        stage.root().drawer()->confirmQuitApp();
        stage.captureDialog(openConfirmDialog());
    });
    scenes.add(QStringLiteral("busy-spinner"), [](ScreenshotStage &stage) {
        ScreenshotStage::seedSampleLogs();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/logs"));
        // The blur is a picture of the window: take it once the page has its rows.
        if (auto *page = qobject_cast<LogsPage *>(stage.root().router()->current()->page.data())) {
            // The loop ends when the page reports its rows or after 3 seconds, whichever comes
            // first, so a missing signal cannot hang the run. If the rows came before the
            // connection was made, the full 3 seconds pass. The timer is bound to the loop and
            // does nothing once the loop is gone.
            QEventLoop loop;
            QObject::connect(page, &LogsPage::recordsLoaded, &loop, &QEventLoop::quit);
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // The list lays its rows out on a later turn of the event loop.
        QEventLoop settle;
        // No signal tells that the layout is done, so the scene allows 150 ms for it before the
        // spinner takes its picture.
        QTimer::singleShot(150, &settle, &QEventLoop::quit);
        settle.exec();
        stage.root().busySpinner()->showSpinner(true);
    });
    scenes.add(QStringLiteral("logs-clear-confirm"), [](ScreenshotStage &stage) {
        ScreenshotStage::seedSampleLogs();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/logs"));
        // The cast gives null when the current page is not a logs page; the scene then shows the
        // window without a dialog.
        if (auto *page = qobject_cast<LogsPage *>(stage.root().router()->current()->page.data())) {
            // Returns without waiting for an answer, as the reply is handled through a future;
            // otherwise the capture below would not be reached.
            page->confirmClearLogs();
            stage.captureDialog(openConfirmDialog());
        }
    });
    scenes.add(QStringLiteral("loading-overlay"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.showInPageArea(emptyListing(RootPageSource()));
        LoadingOverlayOptions options;
        // Nothing in the scene closes the overlay, so it is still up when the picture is taken.
        options.message = QStringLiteral("Sharing file...");
        (void)showLoadingOverlay(options);
    });
}

} // namespace halvane
