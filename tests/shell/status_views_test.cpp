#include "profiles/display_error.h"
#include "profiles/profile_state.h"
#include "profiles/timeout_error.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/pages/load_error_view.h"

#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace halvane;

namespace {

DisplayError errorWith(const QString &message, bool network, const char *causeText = nullptr)
{
    DisplayError error(
        message, causeText ? std::make_exception_ptr(std::runtime_error(causeText)) : std::exception_ptr());
    error.setNetworkError(network);
    return error;
}

DisplayError timedOut(bool network)
{
    DisplayError error(QStringLiteral("slow"), std::make_exception_ptr(TimeoutError("read timed out")));
    error.setNetworkError(network);
    return error;
}

const char kUnknownKey[] = "The Access Key Id you provided does not exist in our records.";
const char kReconnect[] = "couldn't list: run rclone config reconnect remote:";

} // namespace

TEST(LoadErrorView, FirstMatchingRowDecides)
{
    struct Case
    {
        DisplayError error;
        bool hosted;
        const char *title;
        const char *message;
    };
    const DisplayError plain = errorWith("Bucket missing", false);
    const DisplayError network = errorWith("refused", true);
    const Case cases[] = {
        { network, false, "No connection", "Please check internet connection and try again." },
        { timedOut(true), false, "No connection", "Please check internet connection and try again." },
        { timedOut(false), false, "Request timed out",
            "Please try again. If problem persist, please check your internet connection." },
        { errorWith("denied", false, kUnknownKey), true, "Session issue",
            "Your session has expired. Please login to your account." },
        { errorWith("denied", false, kUnknownKey), false, "Something went wrong", "denied" },
        { errorWith("expired", false, kReconnect), false, "OAuth session expired",
            "Please use below button to proceed" },
        { plain, false, "Something went wrong", "Bucket missing" },
        { DisplayError(), false, "Something went wrong", "" },
    };
    for (const auto &c : cases) {
        const auto state = loadErrorState(
            c.error, [] {}, false, c.hosted);
        EXPECT_EQ(state.title, c.title);
        EXPECT_EQ(state.message, c.message);
        EXPECT_TRUE(bool(state.action));
    }
    EXPECT_FALSE(bool(loadErrorState(plain, {}, false, false).action));
    // Re-authentication is offered even without a retry when a sign-in is given, and its label is
    // not shown compact; without one the view offers only what it can do.
    int signIns = 0;
    const auto reconnect
        = loadErrorState(errorWith("expired", false, kReconnect), {}, false, false, [&] { ++signIns; });
    ASSERT_TRUE(bool(reconnect.action));
    EXPECT_EQ(reconnect.actionLabel, "Reauthenticate");
    reconnect.action();
    EXPECT_EQ(signIns, 1);
    const auto noSignIn = loadErrorState(errorWith("expired", false, kReconnect), {}, false, false);
    EXPECT_FALSE(bool(noSignIn.action));
    EXPECT_NE(noSignIn.actionLabel, "Reauthenticate");
    LoadErrorView compact(errorWith("expired", false, kReconnect), {}, true, nullptr, [] {});
    EXPECT_EQ(compact.actionButton(), nullptr);
    EXPECT_TRUE(compact.refreshButton());
}

TEST(LoadErrorView, TheLayoutsShowButtonsOnlyWithAnAction)
{
    const DisplayError plain = errorWith("Bucket missing", false);
    LoadErrorView full(plain, [] {});
    ASSERT_TRUE(full.actionButton());
    EXPECT_EQ(full.actionButton()->text(), "Refresh");
    EXPECT_EQ(full.actionButton()->size(), QSize(200, 45));
    EXPECT_EQ(full.titleText(), "Something went wrong");
    LoadErrorView noRetry(plain);
    EXPECT_EQ(noRetry.actionButton(), nullptr);
    LoadErrorView compact(
        plain, [] {}, true);
    EXPECT_EQ(compact.actionButton(), nullptr);
    ASSERT_TRUE(compact.refreshButton());
    EXPECT_EQ(compact.titleText(), "");
    EXPECT_EQ(compact.messageText(), "Bucket missing");
}

TEST(EmptyStateMessage, PictureFromIconOrAsset)
{
    EmptyStateOptions options;
    options.title = "Trash is empty";
    options.asset = ":/icons/shell/folder-file-custom.svg";
    EXPECT_TRUE(EmptyStateMessage(options).pictureIsVector());
    options.asset = "picture.png";
    EXPECT_FALSE(EmptyStateMessage(options).pictureIsVector());
    options.actionLabel = "Add";
    options.action = [] {};
    EmptyStateMessage withAction(options);
    EXPECT_EQ(withAction.actionButton()->text(), "Add");
}
