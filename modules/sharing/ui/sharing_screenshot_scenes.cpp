/*
 * Registers the sample scenes of the sharing pages and dialogs. Each scene sets a profile on the
 * stage, prepares its sample values, and then shows a page or captures a dialog. The order
 * matters: the hosted and links pages draw themselves from the controllers and the model in their
 * constructors, and the services look up the current profile through ProfileState. Scenes that
 * show a page get their own services from sceneServices.
 */
#include "sharing/ui/sharing_routes.h"

#include "crypto/secure_random.h"
#include "profiles/profile_state.h"
#include "sharing/share_controllers.h"
#include "sharing/sharing_services.h"
#include "sharing/ui/custom_share_domain_dialog.h"
#include "sharing/ui/direct_share_page.h"
#include "sharing/ui/hosted_share_page.h"
#include "sharing/ui/share_links_page.h"
#include "sharing/ui/share_ui_actions.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/window/root_window.h"

#include <QCheckBox>
#include <QPushButton>

namespace halvane {

namespace {

// The screenshots' services: sample values, no server behind them.
SharingServices &sceneServices(ScreenshotStage &stage)
{
    // Each call makes new services, so a scene calls this once and uses the returned reference for
    // both the sample values and the page; values set through a second instance would not be on
    // the first. The profile callback asks ProfileState whenever it is called and does not keep a
    // copy from now.
    auto *services = new SharingServices(
        { QStringLiteral("https://web.halvane.app"), QStringLiteral("https://api.halvane.app"),
            QStringLiteral("https://storage.halvane.app"), QStringLiteral("https://halvane.app/takedown"),
            QStringLiteral("https://halvane.app/support") },
        [] { return std::optional<QString>(); }, [] { return ProfileState::instance().current(); }, [] {},
        &stage.root());
    return *services;
}

FileEntryList sampleEntries(int count)
{
    FileEntryList entries;
    const QStringList names { QStringLiteral("holiday.jpg"), QStringLiteral("budget.xlsx"),
        QStringLiteral("notes.txt") };
    // Names repeat after three while the etags stay distinct: a count of 4 gives holiday.jpg,
    // budget.xlsx, notes.txt and holiday.jpg again, with e0 to e3.
    for (int i = 0; i < count; ++i) {
        auto entry = makeFileEntry();
        entry->id = QStringLiteral("shared/") + names[i % names.size()];
        entry->name = names[i % names.size()];
        entry->type = QStringLiteral("file");
        entry->etag = QStringLiteral("e%1").arg(i);
        entries.append(entry);
    }
    return entries;
}

} // namespace

void registerSharingScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("share-hosted"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        auto &services = sceneServices(stage);
        services.hostedShare()->setEntries(sampleEntries(2));
        // The page hides its "Valid until" field while expiry is off, so this is what brings the
        // field into the picture.
        services.hostedShare()->setExpiryEnabled(true);
        stage.showInPageArea(new HostedSharePage(services));
    });
    scenes.add(QStringLiteral("share-files-s3-one"), [](ScreenshotStage &stage) {
        StorageProfile profile = ScreenshotStage::sampleS3Profile();
        // The sample profile is a local copy; it is completed before setProfile hands it to the
        // stage.
        profile.customDomain = QStringLiteral("files.example.com");
        stage.setProfile(profile);
        auto &services = sceneServices(stage);
        services.directShare()->setEntries(sampleEntries(1));
        stage.showInPageArea(new DirectSharePage(services));
    });
    scenes.add(QStringLiteral("share-files-unsigned"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        auto &services = sceneServices(stage);
        services.directShare()->setEntries(sampleEntries(1));
        // Set before the page is made, like the entries, so the page starts out with the option
        // on.
        services.directShare()->setUnsignedUrl(true);
        stage.showInPageArea(new DirectSharePage(services));
    });
    scenes.add(QStringLiteral("share-files-rclone"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleRcloneProfile());
        auto &services = sceneServices(stage);
        // Three entries use each sample name exactly once.
        services.directShare()->setEntries(sampleEntries(3));
        services.directShare()->setRemoveLink(true);
        stage.showInPageArea(new DirectSharePage(services));
    });
    scenes.add(QStringLiteral("share-v1-warning"), [](ScreenshotStage &stage) {
        StorageProfile profile = ScreenshotStage::sampleS3Profile();
        // The warning needs a key and V2 switched off. If one of these were missing,
        // confirmV1CipherSharing would run the action and return null, and there would be no
        // dialog to capture.
        profile.encryptionKey = QStringLiteral("cHc=");
        profile.v2CipherEnabled = false;
        stage.setProfile(profile);
        auto &services = sceneServices(stage);
        services.directShare()->setEntries(sampleEntries(2));
        auto *page = new DirectSharePage(services);
        stage.showInPageArea(page);
        // The page comes first because the dialog takes it as parent and limits its own width by
        // the page's window. The false says that this is not a presigned link, which would skip
        // the warning. The empty action means that accepting has no effect.
        stage.captureDialog(confirmV1CipherSharing(page, profile, false, [] {}));
    });
    scenes.add(QStringLiteral("share-custom-domain"), [](ScreenshotStage &stage) {
        StorageProfile profile = ScreenshotStage::sampleS3Profile();
        profile.customDomain = QStringLiteral("files.example.com");
        stage.setProfile(profile);
        // This scene needs neither services nor a page; the dialog works from the profile and has
        // the stage's root as parent.
        auto *dialog = new CustomShareDomainDialog(profile, nullptr, &stage.root());
        stage.captureDialog(dialog);
    });
    scenes.add(QStringLiteral("links"), [](ScreenshotStage &stage) {
        StorageProfile profile = ScreenshotStage::sampleHostedProfile();
        stage.setProfile(profile);
        auto &services = sceneServices(stage);
        // The sample times are counted back from now, so the ages stay the same whenever the scene
        // runs: three days for the first link and 7200 seconds, two hours, for the second.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        services.links()->showLinks({
            HostedShareLink { QStringLiteral("9f2c41ab77d0"), 12, QStringLiteral("Photos/2024"), std::nullopt,
                now.addDays(-3) },
            HostedShareLink {
                QStringLiteral("03be5c19e4aa"), 1, std::nullopt, std::nullopt, now.addSecs(-7200) },
        });
        // With load off, the page neither starts loadShareLinks nor schedules a re-wrap, so the
        // links set above remain what it shows.
        stage.showInPageArea(new ShareLinksPage(services, false));
    });
    scenes.add(QStringLiteral("links-empty"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        auto &services = sceneServices(stage);
        // An empty list, again without a load, leads to the "No share links" body.
        services.links()->showLinks({});
        stage.showInPageArea(new ShareLinksPage(services, false));
    });
}

} // namespace halvane
