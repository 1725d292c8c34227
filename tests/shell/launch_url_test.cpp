/*
 * Passes addresses to the launcher with a recording opener in place of the desktop's, and checks
 * what gets through and what is logged.
 */
#include "core/log_capture.h"
#include "shell/ui/feedback/launch_url.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(LaunchUrlSafely, OnlyWebAndMailAddressesReachTheDesktop)
{
    QList<QUrl> opened;
    setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    const std::pair<const char *, bool> cases[] = {
        { "https://example.com/privacy", true },
        { "http://example.com", true },
        { "mailto:support@example.com", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "halvane://sync", false },
        { "/home/user/run.sh", false },
        { "smb://server/share", false },
        { "https://", false },
    };
    test::InstanceLogCapture capture;
    for (const auto &[address, allowed] : cases)
        EXPECT_EQ(launchUrlSafely(address), allowed) << address;
    EXPECT_EQ(opened.size(), 3);
    // Six rows are refused, with one warning apiece.
    EXPECT_EQ(capture.atLevel(LogLevel::Warning).size(), 6);

    // An exception from the opener must end as a false result and a warning, not reach the caller.
    setUrlOpener([](const QUrl &) -> bool { throw std::runtime_error("no opener"); });
    EXPECT_FALSE(launchUrlSafely("https://example.com"));
    EXPECT_EQ(capture.atLevel(LogLevel::Warning).last().message,
        "URL: https://example.com couldn't be launched due to: no opener");
    // The opener outlives the test, so the throwing one must not stay installed.
    setUrlOpener({});
}
