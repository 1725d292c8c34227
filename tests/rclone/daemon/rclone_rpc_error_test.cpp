/*
 * Checks how raiseRcloneRpcError turns an error text from a reply into an exception: nothing for a
 * missing text, a type of its own for one exact message, and otherwise an RcloneError whose
 * message has secrets removed.
 */
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(RcloneRpcError, NoTextRaisesNothing)
{
    EXPECT_NO_THROW(raiseRcloneRpcError(std::nullopt, "sync/sync"));
    // A null string is treated like an absent error.
    EXPECT_NO_THROW(raiseRcloneRpcError(QString(), "sync/sync"));
}

TEST(RcloneRpcError, DeleteSkippedIsItsOwnTypeOnlyForTheExactText)
{
    EXPECT_THROW(
        raiseRcloneRpcError(QString("not deleting files as there were IO errors")), RcloneDeleteSkippedError);
    // Each text misses the exact one by a single change: a character added at the end, a space in
    // front, or a capital letter.
    for (const char *text : { "not deleting files as there were IO errors!",
             " not deleting files as there were IO errors", "Not deleting files as there were IO errors" }) {
        try {
            raiseRcloneRpcError(QString::fromUtf8(text), "sync/sync");
            FAIL() << text;
        } catch (const RcloneDeleteSkippedError &) {
            FAIL() << "took " << text << " for the delete-skipped error";
        } catch (const RcloneError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(text));
            EXPECT_EQ(error.printable(), QStringLiteral("Exception: ") + QString::fromUtf8(text));
        }
    }
}

TEST(RcloneRpcError, SecretsInTheTextNeverReachTheMessage)
{
    try {
        // One secret is a JSON member, the other a signature in a link's query; the harmless start
        // of the text must remain.
        raiseRcloneRpcError(
            QString(R"(failed to create: {"pass":"hunter2"} via https://h/x?X-Amz-Signature=abc123)"));
        FAIL();
    } catch (const RcloneError &error) {
        EXPECT_FALSE(error.message().contains("hunter2"));
        EXPECT_FALSE(error.message().contains("abc123"));
        EXPECT_TRUE(error.message().startsWith("failed to create"));
    }
}
