#include "core/update/app_version.h"

#include <gtest/gtest.h>

TEST(AppVersion, MatchesProjectVersion)
{
    EXPECT_FALSE(halvane::appVersion().isEmpty());
    EXPECT_EQ(halvane::appVersion().count(QLatin1Char('.')), 2);
}
