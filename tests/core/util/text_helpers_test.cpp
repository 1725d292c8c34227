#include "core/util/text_helpers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace halvane;

TEST(TextHelpers, RemovePrefix)
{
    struct Case
    {
        const char *text;
        const char *prefix;
        const char *expected;
    };
    const Case cases[] = {
        { "Exception: Exception: boom", "Exception: ", "Exception: boom" },
        { "Exception: boom", "Exception: ", "boom" },
        { "boom", "Exception: ", "boom" },
        { "boom", "", "boom" },
        { "", "x", "" },
        { "https://host/", "https://", "host/" },
        { "a", "abc", "a" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(removePrefix(QString::fromUtf8(c.text), QString::fromUtf8(c.prefix)),
            QString::fromUtf8(c.expected))
            << c.text << " / " << c.prefix;
}

TEST(TextHelpers, RemoveSuffix)
{
    EXPECT_EQ(removeSuffix(QStringLiteral("name.txt"), QStringLiteral(".txt")), QStringLiteral("name"));
    EXPECT_EQ(removeSuffix(QStringLiteral("a/b//"), QStringLiteral("/")), QStringLiteral("a/b/"));
    EXPECT_EQ(removeSuffix(QStringLiteral("name"), QStringLiteral("")), QStringLiteral("name"));
    EXPECT_EQ(removeSuffix(QStringLiteral("ab"), QStringLiteral("xab")), QStringLiteral("ab"));
    EXPECT_EQ(removeSuffix(QStringLiteral("abc"), QStringLiteral("b")), QStringLiteral("abc"));
}

TEST(TextHelpers, EnsureTrailingSlashAndProjectWord)
{
    EXPECT_EQ(ensureTrailingSlash(QString()), QStringLiteral("/"));
    EXPECT_EQ(ensureTrailingSlash(QStringLiteral("a")), QStringLiteral("a/"));
    EXPECT_EQ(ensureTrailingSlash(QStringLiteral("a/")), QStringLiteral("a/"));
    EXPECT_EQ(prefixWithProjectWord(QStringLiteral("bucket")), QStringLiteral("quarn-bucket"));
}

TEST(TextHelpers, RandomAlphanumericDrawsFromLettersAndDigits)
{
    const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString text = randomAlphanumeric(12);
        EXPECT_TRUE(allowed.match(text).hasMatch()) << text.toStdString();
        seen.insert(text);
    }
    EXPECT_GT(seen.size(), 45);
    EXPECT_TRUE(randomAlphanumeric(0).isEmpty());
}
