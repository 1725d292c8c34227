/*
 * Registers the screenshot scenes of the settings pages and their dialogs. Registration hands over
 * a name and a callback; the work happens when a scene runs. Every scene follows one order: make
 * sure a profile controller exists, set a sample profile, navigate to the page, and then, for
 * some, scroll to the end or open a dialog and capture it.
 */
#include "settings/ui/settings_routes.h"

#include "profiles/profile_controller.h"
#include "profiles/profile_state.h"
#include "settings/ui/settings_dialogs.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/window/root_window.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace halvane {

namespace {

// The pages edit through the application's profile controller; the tool makes none.
void ensureProfileController()
{
    // The upload and thumbnail sections dereference their context's controller while they are
    // constructed, so each scene calls this before it navigates. A controller that is already
    // there is kept.
    if (!ProfileController::appController())
        new ProfileController(ProfileState::instance(), QCoreApplication::instance());
}

// Scrolls the page's list to its end once it has laid itself out.
void scrollToEnd(ScreenshotStage &stage)
{
    QWidget *root = &stage.root();
    // The scroll range is known only after layout, hence the delay. Passing root as the context
    // drops the call if root is destroyed within the 100 ms, so the captured pointer is not used
    // after that.
    QTimer::singleShot(100, root, [root] {
        for (QScrollArea *area : root->findChildren<QScrollArea *>()) {
            // Skips areas on hidden pages. With a maximum of 640 the bar goes to 640; a list that
            // fits has a maximum equal to its minimum and stays put.
            if (area->isVisible())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        }
    });
}

void addProfileScenes(ScreenshotScenes &scenes, const QString &kind, StorageProfile (*sample)())
{
    // Kind s3 gives two scenes, profile-settings-s3 and profile-settings-s3-end. The callbacks
    // copy the function pointer, so the sample is built when a scene runs and not at registration.
    const QString name = QStringLiteral("profile-settings-") + kind;
    scenes.add(name, [sample](ScreenshotStage &stage) {
        ensureProfileController();
        stage.setProfile(sample());
        stage.navigate(QStringLiteral("/profile-settings"));
    });
    scenes.add(name + QStringLiteral("-end"), [sample](ScreenshotStage &stage) {
        ensureProfileController();
        stage.setProfile(sample());
        stage.navigate(QStringLiteral("/profile-settings"));
        scrollToEnd(stage);
    });
}

} // namespace

void registerSettingsScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("settings"), [](ScreenshotStage &stage) {
        ensureProfileController();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/settings"));
    });
    scenes.add(QStringLiteral("settings-end"), [](ScreenshotStage &stage) {
        ensureProfileController();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/settings"));
        scrollToEnd(stage);
    });
    addProfileScenes(scenes, QStringLiteral("s3"), &ScreenshotStage::sampleS3Profile);
    addProfileScenes(scenes, QStringLiteral("rclone"), &ScreenshotStage::sampleRcloneProfile);
    addProfileScenes(scenes, QStringLiteral("hosted"), &ScreenshotStage::sampleHostedProfile);

    scenes.add(QStringLiteral("settings-theme-dialog"), [](ScreenshotStage &stage) {
        ensureProfileController();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/settings"));
        auto *dialog = new SettingsChoiceDialog(QStringLiteral("Choose theme"),
            { QStringLiteral("Black"), QStringLiteral("Dark"), QStringLiteral("Light"),
                QStringLiteral("System default") },
            1, {}, &stage.root());
        // show() returns at once, unlike a modal exec(), so captureDialog() is reached while the
        // dialog is open.
        dialog->show();
        stage.captureDialog(dialog);
    });
    scenes.add(QStringLiteral("settings-pin-dialog"), [](ScreenshotStage &stage) {
        ensureProfileController();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/settings"));
        auto *dialog = new PasscodeSetupDialog(&stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });
    scenes.add(QStringLiteral("profile-settings-password-dialog"), [](ScreenshotStage &stage) {
        ensureProfileController();
        stage.setProfile(ScreenshotStage::sampleS3Profile());
        stage.navigate(QStringLiteral("/profile-settings"));
        SettingsDialogs::TextField field;
        field.title = QStringLiteral("Set encryption password");
        field.hint = QStringLiteral("Plaintext password");
        field.password = true;
        field.buttons = { QStringLiteral("Cancel"), QStringLiteral("Enable E2EE") };
        auto *dialog = new SettingsTextDialog(field, &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });
}

} // namespace halvane
