/*
 * Runs two text helpers over tables of inputs: one puts values into ":name" placeholders, the
 * other writes a byte count as a short size. A failing case names its input, and the loop goes on
 * to the next.
 */
#include "shell/format_byte_size.h"
#include "shell/text_params.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(FillTextParams, ReplacesEveryPlaceholderInMapOrder)
{
    struct Case
    {
        // An empty optional gives an empty text even when there are params, while a placeholder
        // that has no param stays as written.
        std::optional<QString> text;
        TextParams params;
        QString expected;
    };
    const Case cases[] = {
        { ":count Items", { { "count", "3" } }, "3 Items" },
        { ":count Items", {}, ":count Items" },
        { std::nullopt, { { "count", "3" } }, "" },
        { ":current of :total (:percentage%) loaded",
            { { "current", "1.23 MB" }, { "total", "2 MB" }, { "percentage", "61" } },
            "1.23 MB of 2 MB (61%) loaded" },
        // A key that is a prefix of another placeholder replaces inside the longer one too.
        { ":count and :counter", { { "count", "7" } }, "7 and 7er" },
        { ":a :a", { { "a", "x" } }, "x x" },
        // Values are inserted as they are.
        { "Saved to :path", { { "path", "C:\\1\\$0" } }, "Saved to C:\\1\\$0" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(fillTextParams(c.text, c.params), c.expected) << c.text.value_or("<none>").toStdString();
}

TEST(FormatByteSize, DecimalUnitsWithTwoDecimalsUnlessWhole)
{
    // Units step by 1000, not 1024: 1234567 bytes give 1.23 MB, while 2000000 divides evenly and
    // drops its decimals.
    const std::pair<qint64, const char *> cases[] = { { 0, "0 B" }, { 999, "999 B" }, { 1000, "1 KB" },
        { 1500, "1.50 KB" }, { 2500000, "2.50 MB" }, { 1234567, "1.23 MB" }, { 2000000, "2 MB" },
        { 1000000000000000LL, "1 PB" }, { -1500, "- 1.50 KB" } };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(formatByteSize(bytes), QString::fromUtf8(text)) << bytes;
}
