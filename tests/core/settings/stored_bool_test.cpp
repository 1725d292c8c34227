/*
 * Fixes how a stored value of uncertain type is read as a bool with three outcomes: true, false,
 * or nullopt when nothing is stored.
 */
#include "core/settings/stored_bool.h"

#include <gtest/gtest.h>

using namespace halvane;

// Absent and null values stay nullopt, so a caller can still apply its own default. For any other
// input here the result is false unless it is true, the number 1 or the exact text "true": 2 and
// "TRUE" both give false.
TEST(StoredBool, ParsesTheStoredForms)
{
    const std::pair<QVariant, std::optional<bool>> cases[] = {
        { QVariant(), std::nullopt },
        { QVariant::fromValue(nullptr), std::nullopt },
        { QVariant(1), true },
        { QVariant(qint64(1)), true },
        { QVariant(1.0), true },
        { QVariant(0), false },
        { QVariant(2), false },
        { QVariant(true), true },
        { QVariant(false), false },
        { QVariant(QStringLiteral("true")), true },
        { QVariant(QStringLiteral("TRUE")), false },
        { QVariant(QStringLiteral("True")), false },
        { QVariant(QStringLiteral("1")), false },
        { QVariant(QStringLiteral("yes")), false },
        { QVariant(QStringLiteral("")), false },
        { QVariant(QStringList { QStringLiteral("true") }), false },
    };
    for (const auto &[stored, expected] : cases)
        EXPECT_EQ(parseStoredBool(stored), expected)
            << stored.toString().toStdString() << " " << stored.typeName();
}

TEST(StoredBool, ParsesSecureStoreTexts)
{
    // The explicit optional type selects the overload for secure store texts instead of the
    // QVariant one.
    EXPECT_EQ(parseStoredBool(std::optional<QString>()), std::nullopt);
    EXPECT_EQ(parseStoredBool(std::optional<QString>(QStringLiteral("true"))), true);
    EXPECT_EQ(parseStoredBool(std::optional<QString>(QStringLiteral("false"))), false);
    EXPECT_EQ(parseStoredBool(std::optional<QString>(QStringLiteral("on"))), false);
}
