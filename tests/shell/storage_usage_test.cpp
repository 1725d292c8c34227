#include "profiles/storage_profile.h"
#include "shell/storage_usage_summary.h"
#include "shell/ui/window/storage_usage_tile.h"

#include <QProgressBar>
#include <gtest/gtest.h>

using namespace halvane;

TEST(StorageUsage, BarColourByHowFull)
{
    const std::pair<double, quint32> cases[]
        = { { 0.0, 0xFF69F0AE }, { 0.7499, 0xFF69F0AE }, { 0.75, 0xFFFFAB40 }, { 0.9499, 0xFFFFAB40 },
              { 0.95, 0xFFFF5252 }, { 0.9899, 0xFFFF5252 }, { 0.99, 0xFFF44336 }, { 1.2, 0xFFF44336 } };
    for (const auto &[ratio, colour] : cases)
        EXPECT_EQ(usageBarColor(ratio, true), colour) << ratio;
    EXPECT_EQ(usageBarColor(0.99, false), std::nullopt);
}

TEST(StorageUsage, LinesByProfileKind)
{
    StorageProfile s3("b", "k", "s", "https://s3.example.com");
    EXPECT_EQ(storageUsageSummary(s3).heading, "Storage");
    EXPECT_TRUE(storageUsageSummary(s3).showFetchHint);
    s3.storageUsageCurrentBytes = 1'000'000;
    s3.storageUsageVersionedBytes = 500'000;
    s3.storageUsageDeletedBytes = 2000;
    s3.storageUsageTotalFiles = 10;
    s3.storageUsageTotalVersions = 4;
    s3.storageUsageTotalDeleted = 2;
    auto summary = storageUsageSummary(s3);
    EXPECT_EQ(summary.lines,
        (QStringList { "1.50 MB used, files: 12", "4 versions using 500 KB", "2 deleted using 2 KB" }));
    EXPECT_EQ(summary.ratio, 0);
    EXPECT_EQ(summary.barColor, std::nullopt);

    StorageProfile rclone = newRcloneRemoteProfile("r", "drive");
    rclone.storageUsageCurrentBytes = 95'000;
    EXPECT_EQ(storageUsageSummary(rclone).lines, QStringList { "95 KB used" });
    rclone.managedQuotaBytes = 100'000;
    summary = storageUsageSummary(rclone);
    EXPECT_EQ(summary.heading, "100 KB");
    EXPECT_EQ(summary.lines, QStringList { "95 KB used, free: 5 KB" });
    EXPECT_DOUBLE_EQ(summary.ratio, 0.95);
    EXPECT_EQ(summary.barColor, 0xFFFF5252);

    StorageProfile hosted("b", "k", "s", "https://h.example.com");
    hosted.managedUserId = "u";
    EXPECT_FALSE(storageUsageSummary(hosted).showFetchHint);
    hosted.managedQuotaBytes = 1000;
    hosted.storageUsageCurrentBytes = 750;
    hosted.storageUsageTotalFiles = 3;
    summary = storageUsageSummary(hosted);
    EXPECT_EQ(summary.lines, QStringList { "750 B used, files: 3" });
    EXPECT_EQ(summary.barColor, 0xFFFFAB40);

    StorageUsageTile tile(hosted);
    EXPECT_EQ(tile.headingText(), "1 KB");
    ASSERT_TRUE(tile.bar());
    EXPECT_EQ(tile.bar()->value(), 750);
    EXPECT_EQ(tile.lineTexts(), QStringList { "750 B used, files: 3" });
}
