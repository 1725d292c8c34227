/*
 * Covers the loading overlay, its force-close prompt and the blurred busy spinner. The overlay is
 * shared state reached through free functions: showing it returns a future, and hiding it or
 * confirming the forced close finishes that future. Because the state outlives a single test, the
 * tests leave nothing shown behind them.
 */
#include "core/settings/app_settings.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_backend.h"
#include "shell/ui/feedback/busy_spinner_overlay.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/window/root_window.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace halvane;

namespace {

class Overlay : public ::testing::Test
{
protected:
    QWidget window;
    void SetUp() override
    {
        window.resize(900, 600);
        window.show();
    }
    // Runs before the window member is destroyed, and also after a failed assertion, so an overlay
    // left open can't leak into the next test.
    void TearDown() override { hideLoadingOverlay(); }

    LoadingOverlayOptions over(const QString &message = QStringLiteral("Please wait..."))
    {
        LoadingOverlayOptions options;
        options.context = &window;
        options.message = message;
        return options;
    }
};

} // namespace

TEST_F(Overlay, OneOverlayOneFutureUntilTheFirstHide)
{
    auto first = showLoadingOverlay(over("Renaming..."));
    // A second show joins the overlay already up: its message is dropped, and a single hide
    // finishes both futures.
    auto second = showLoadingOverlay(over("Other"));
    EXPECT_EQ(window.findChildren<LoadingOverlay *>().size(), 1);
    EXPECT_EQ(currentLoadingOverlay()->message(), "Renaming...");
    EXPECT_FALSE(first.isFinished());
    hideLoadingOverlay();
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    EXPECT_FALSE(loadingOverlayShown());
    // Hiding again does nothing.
    hideLoadingOverlay();
    EXPECT_FALSE(loadingOverlayShown());
}

TEST_F(Overlay, ForceCloseAsksAndDontCloseBringsTheSameOverlayBack)
{
    auto future = showLoadingOverlay(over());
    LoadingOverlay *overlay = currentLoadingOverlay();
    QTest::mouseClick(overlay->closeButton(), Qt::LeftButton);
    // Closing only hides the overlay while the prompt is open; the operation is still running, so
    // the object and its future have to survive.
    EXPECT_FALSE(overlay->isVisible());
    ConfirmDialog *prompt = openConfirmDialog();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->titleText(), "Force close");
    EXPECT_EQ(prompt->cancelButton()->text(), "Don't close");
    QTest::mouseClick(prompt->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }, 2000));
    // Comparing pointers proves that the old overlay came back rather than a new one with a new
    // future.
    EXPECT_EQ(currentLoadingOverlay(), overlay);
    EXPECT_FALSE(future.isFinished());

    // Escape takes the same route as the close button, through the prompt.
    QTest::keyClick(overlay, Qt::Key_Escape);
    prompt = openConfirmDialog();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->confirmButton()->text(), "Close anyway");
    QTest::mouseClick(prompt->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 2000));
    EXPECT_FALSE(loadingOverlayShown());
}

TEST(OverlayWithoutWindow, IsNotCountedAsShownAndTheNextShowMakesOne)
{
    // No root window and no context: nothing can be shown, and that is not remembered as shown.
    const QFuture<void> nothing
        = showLoadingOverlay({ .message = QStringLiteral("Preparing to upload files") });
    EXPECT_TRUE(nothing.isFinished());
    EXPECT_FALSE(loadingOverlayShown());
    QWidget window;
    window.show();
    // Had the failed call above been counted as shown, this one would merely join it and no
    // overlay would appear.
    const QFuture<void> shown
        = showLoadingOverlay({ .message = QStringLiteral("Preparing to upload files"), .context = &window });
    ASSERT_TRUE(currentLoadingOverlay());
    EXPECT_EQ(currentLoadingOverlay()->parentWidget(), &window);
    EXPECT_FALSE(shown.isFinished());
    hideLoadingOverlay();
}

TEST(BusySpinner, BlursBehindOnlyWhileTheSettingIsOn)
{
    // The in-memory backend is set before the settings load, so the test doesn't depend on the
    // system's keychain.
    setSecureBackend(std::make_shared<InMemorySecureBackend>());
    AppSettings settings;
    QTemporaryDir folder;
    settings.loadAppSettings(PreferencesStore::open(folder.filePath("shared_preferences.json")));
    AppSettings::setInstance(&settings);
    RootWindow root;
    root.show();
    // Both rounds use the same window, so the setting has to be read at each show and not just
    // when the spinner is built.
    for (const bool blur : { true, false }) {
        settings.setBlurOnLoading(blur);
        showBusySpinner();
        EXPECT_TRUE(root.busySpinner()->isVisible());
        EXPECT_EQ(root.busySpinner()->blurred(), blur);
        hideBusySpinner();
        EXPECT_FALSE(root.busySpinner()->isVisible());
    }
    // The instance points to a local object, so it is cleared before that goes out of scope.
    AppSettings::setInstance(nullptr);
    setSecureBackend(nullptr);
}
