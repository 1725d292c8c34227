#include "core/settings/app_settings.h"
#include "shell/ui/window/app_theme.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>

#include <algorithm>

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

// Raised buttons wear the app's blue with white text in both themes; flat buttons and the quiet
// button role (combo boxes, tool buttons) keep the palette's colours.
TEST(AppTheme, RaisedButtonsAreBlueWithWhiteTextInBothThemes)
{
    EXPECT_EQ(raisedButtonColor(false), QColor("#2196F3"));
    EXPECT_EQ(raisedButtonColor(true), QColor("#448AFF"));
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyAppTheme(dark ? ThemeModeCustom::dark : ThemeModeCustom::light);
        ASSERT_TRUE(qobject_cast<AppStyle *>(QApplication::style()));
        QWidget host;
        auto *raised = new QPushButton(QStringLiteral("Save"), &host);
        auto *flat = new QPushButton(QStringLiteral("Cancel"), &host);
        flat->setFlat(true);
        raised->setGeometry(0, 0, 160, 40);
        flat->setGeometry(0, 50, 160, 40);
        host.resize(160, 100);
        const QImage raisedFace = raised->grab().toImage();
        const QImage flatFace = flat->grab().toImage();
        // A point of the face away from the text and the rounded corners.
        const QPoint face(12, 20);
        EXPECT_EQ(QColor(raisedFace.pixel(face)), raisedButtonColor(dark));
        EXPECT_NE(QColor(flatFace.pixel(face)), raisedButtonColor(dark));
        // The label is white: inside the face, away from its edges, only the text is that bright.
        int brightest = 0;
        for (int y = 8; y < raisedFace.height() - 8; ++y)
            for (int x = 8; x < raisedFace.width() - 8; ++x)
                brightest = std::max(brightest, QColor(raisedFace.pixel(x, y)).lightness());
        EXPECT_GT(brightest, 230);
        // The plain button role is not the raised colour.
        EXPECT_NE(QApplication::palette().color(QPalette::Button), raisedButtonColor(dark));
    }
}
