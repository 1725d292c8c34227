#include "core/network/http_client.h"
#include "profiles/display_error.h"
#include "profiles/timeout_error.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

template <typename E> std::exception_ptr causeOf(E error)
{
    return std::make_exception_ptr(std::move(error));
}

} // namespace

TEST(DisplayError, FlagsComeFromTheCause)
{
    struct Case
    {
        const char *name;
        std::exception_ptr cause;
        bool timeout;
        bool unknownKey;
        bool reconnect;
    };
    const Case cases[] = {
        { "no cause", nullptr, false, false, false },
        { "time-limited wait", causeOf(TimeoutError(QStringLiteral("Requested timed out after 5s"))), true,
            false, false },
        { "http time-out", causeOf(HttpError(HttpError::Kind::Timeout, QStringLiteral("timed out"))), true,
            false, false },
        { "network", causeOf(HttpError(HttpError::Kind::Network, QStringLiteral("Failed host lookup"))),
            false, false, false },
        { "unknown key",
            causeOf(
                std::runtime_error("S3Error: The Access Key Id you provided does not exist in our records.")),
            false, true, false },
        { "both texts",
            causeOf(std::runtime_error("The Access Key Id you provided does not exist in our records. "
                                       "Try rclone config reconnect gdrive:")),
            false, true, true },
        { "not an exception", causeOf(42), false, false, false },
    };
    for (const Case &c : cases) {
        const DisplayError error(std::nullopt, c.cause);
        EXPECT_EQ(error.isTimeout(), c.timeout) << c.name;
        EXPECT_EQ(error.isUnknownAccessKey(), c.unknownKey) << c.name;
        EXPECT_EQ(error.needsRcloneReconnect(), c.reconnect) << c.name;
        EXPECT_FALSE(error.isNetworkError()) << c.name;
    }
}

TEST(DisplayError, MessageStaysAsMadeWhileDetailsAreAdded)
{
    DisplayError error;
    error.addDetail(QStringLiteral("endpoint"), QStringLiteral("Invalid endpoint."));
    EXPECT_FALSE(error.message().has_value());
    EXPECT_EQ(error.details().value(QStringLiteral("endpoint")), QStringLiteral("Invalid endpoint."));
    EXPECT_EQ(error.shownText(), QStringLiteral("Invalid endpoint."));
    EXPECT_STREQ(error.what(), "Invalid endpoint.");

    DisplayError withMessage(QStringLiteral("No connection"));
    withMessage.addDetail(QStringLiteral("bucketNameToCreate"), QStringLiteral("other"));
    withMessage.setNetworkError(true);
    EXPECT_EQ(withMessage.shownText(), QStringLiteral("No connection"));
    EXPECT_TRUE(withMessage.isNetworkError());
}
