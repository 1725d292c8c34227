/*
 * Drives the toast functions against a shown window and reads text, kind, visibility and action
 * button back from the host. The functions take no host, so the fixture creates one first and
 * checks that ToastHost::instance() returns it. Timed behaviour is checked by running the event
 * loop until a condition holds, for at most two seconds.
 */
#include "core/log_capture.h"
#include "shell/status_texts.h"
#include "shell/ui/feedback/toasts.h"

#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace halvane;

namespace {

class Toasts : public ::testing::Test
{
protected:
    QWidget window;
    ToastHost *host = nullptr;
    void SetUp() override
    {
        window.resize(1000, 700);
        host = new ToastHost(&window);
        // A child widget counts as visible only while its window is shown, and a test below asks
        // isVisible() of the action button.
        window.show();
        ASSERT_EQ(ToastHost::instance(), host);
    }
};

} // namespace

TEST_F(Toasts, ANewToastReplacesTheOneShownAndEachEndsAfterItsDuration)
{
    showToast("first");
    EXPECT_TRUE(host->isShowing());
    showPlainToast(":count Items", { { "count", "3" } });
    EXPECT_EQ(host->text(), "3 Items");
    ToastOptions brief;
    brief.durationMs = 30;
    showToast("brief", brief);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host->isShowing(); }, 2000));
}

TEST_F(Toasts, ErrorAndWarningPromptsAreLoggedBeforeTheyShow)
{
    test::InstanceLogCapture capture;
    showErrorToast("Upload failed");
    EXPECT_EQ(host->kind(), ToastKind::error);
    showWarningToast("Careful");
    EXPECT_EQ(host->kind(), ToastKind::warning);
    const auto severe = capture.atLevel(LogLevel::Severe);
    const auto warnings = capture.atLevel(LogLevel::Warning);
    ASSERT_EQ(severe.size(), 1);
    EXPECT_EQ(severe[0].message, "Error prompt: Upload failed");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].message, "Warning prompt: Careful");
}

TEST_F(Toasts, ALaterSuccessDoesNotCoverTheFailureOfTheSameAction)
{
    ToastOptions rename;
    // The shared origin ties the two toasts together: the success waits until the error's 60 ms
    // are over instead of replacing it.
    rename.origin = "rename";
    rename.durationMs = 60;
    showErrorToast("Rename failed", rename);
    showToast("Renamed", rename);
    EXPECT_EQ(host->text(), "Rename failed");
    // Once the failure has been seen, the held-back toast follows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->text() == "Renamed"; }, 2000));
    // Toasts of other actions replace as usual.
    showErrorToast("Rename failed", rename);
    ToastOptions other;
    other.origin = "upload";
    showToast("Uploaded", other);
    EXPECT_EQ(host->text(), "Uploaded");
}

TEST_F(Toasts, OutcomeToastsReportSuccessOnlyAfterTheWorkSucceeded)
{
    QPromise<void> work;
    work.start();
    showOutcomeToast(work.future(), &window, "Entry deleted", "Delete failed: ");
    // Gives queued work a chance to run, so that a toast shown before the future has finished
    // would be caught here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->isShowing());
    // The exception has to be stored before finish() ends the work. Its what() text is then added
    // to the failure prefix.
    work.setException(std::make_exception_ptr(std::runtime_error("Access Denied")));
    work.finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->isShowing(); }, 2000));
    EXPECT_EQ(host->text(), "Delete failed: Access Denied");
    EXPECT_EQ(host->kind(), ToastKind::error);

    QPromise<void> done;
    done.start();
    showOutcomeToast(done.future(), &window, "Entry deleted", "Delete failed: ");
    done.finish();
    // Waits for the text, not for isShowing(), because the error toast from above may still be up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->text() == "Entry deleted"; }, 2000));
}

TEST_F(Toasts, AnActionRunsOnceAndClosesTheToast)
{
    int runs = 0;
    ToastOptions options;
    options.action = ToastAction { "View", [&] { ++runs; } };
    showToast("Some (2) uploads have failed", options);
    ASSERT_TRUE(host->actionButton()->isVisible());
    EXPECT_EQ(host->actionButton()->text(), "View");
    QTest::mouseClick(host->actionButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(host->isShowing());
}

TEST_F(Toasts, IdleResetEmptiesTheTransferTextsAndHidesTheToast)
{
    transferProgressText().setText("3 of 5 uploaded");
    transferSpeedText().setText("1.2 MB/s");
    int changes = 0;
    // Connected after the text was set, so only the reset is counted: going from "1.2 MB/s" to an
    // empty text is one change.
    QObject::connect(&transferSpeedText(), &SharedTextValue::changed, host, [&] { ++changes; });
    showToast("Uploading 5 files");
    resetIdleTransferStatus();
    EXPECT_EQ(transferProgressText().text(), "");
    EXPECT_EQ(transferSpeedText().text(), "");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(host->isShowing());
}
