#include "core/settings/app_settings.h"
#include "shell/ui/window/app_theme.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(AppTheme, ModesMapToLightAndDarkWithUnsetAndNoDesktopPreferenceReadingDark)
{
    struct Case
    {
        ThemeModeCustom mode;
        std::optional<bool> desktopDark;
        bool dark;
    };
    const Case cases[] = {
        { ThemeModeCustom::light, true, false },
        { ThemeModeCustom::dark, false, true },
        { ThemeModeCustom::black, false, true },
        { ThemeModeCustom::system, true, true },
        { ThemeModeCustom::system, false, false },
        { ThemeModeCustom::system, std::nullopt, true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(themeModeIsDark(c.mode, c.desktopDark), c.dark) << enumToName(c.mode).toStdString();
    // An unset key reads as dark, and so shows the dark theme.
    const AppSettings unset;
    EXPECT_EQ(unset.themeMode(), ThemeModeCustom::dark);
    EXPECT_TRUE(themeModeIsDark(unset.themeMode(), std::nullopt));
}

TEST(AppTheme, PaletteRolesAndBlackBackgrounds)
{
    EXPECT_EQ(appPalette(false).value("primary"), QColor("#3B82F6"));
    EXPECT_EQ(appPalette(true).value("primary"), QColor("#6188FF"));
    EXPECT_EQ(appPalette(true).value("background-alt"), QColor("#222226"));
    EXPECT_EQ(appPalette(false).value("divider"), QColor(0, 0, 0, 31));

    const QPalette black = buildAppTheme(true, true);
    EXPECT_EQ(black.color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(black.color(QPalette::Base), QColor(Qt::black));
    const QPalette dark = buildAppTheme(true, false);
    EXPECT_EQ(dark.color(QPalette::Window), QColor("#222226"));
    EXPECT_EQ(dark.color(QPalette::Highlight), QColor("#6188FF"));
    const QPalette light = buildAppTheme(false);
    EXPECT_EQ(light.color(QPalette::Window), QColor("#F6F8FA"));
    EXPECT_LT(light.color(QPalette::WindowText).lightness(), 80);
    EXPECT_GT(dark.color(QPalette::WindowText).lightness(), 180);
}

TEST(AppTheme, WithoutAPortalTheDesktopHasNoPreference)
{
    EXPECT_EQ(desktopPrefersDark(), std::nullopt);
    EXPECT_TRUE(themeModeIsDark(ThemeModeCustom::system, desktopPrefersDark()));
}
