#pragma once

#include "core/settings/shared_enums.h"

#include <QColor>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QPalette>
#include <QProxyStyle>

#include <functional>
#include <optional>

namespace halvane {

// The app's palette roles: "primary", "primary-light", "primary-dark", "divider", "background-alt".
QMap<QString, QColor> appPalette(bool dark);

// The Fusion palette of the light or the dark theme; black turns the dark theme's backgrounds
// pure black.
QPalette buildAppTheme(bool dark, bool black = false);

// The background of raised buttons (push buttons that are not flat): #2196F3 in light, #448AFF
// in dark; their text is white.
QColor raisedButtonColor(bool dark);

// Fusion with the app's raised buttons. Applied by applyAppTheme.
class AppStyle : public QProxyStyle
{
    Q_OBJECT

public:
    AppStyle();

    void setDark(bool dark) { m_dark = dark; }
    bool dark() const { return m_dark; }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;

private:
    bool m_dark = true;
};

// The desktop's colour-scheme preference, read from the freedesktop settings portal
// ("org.freedesktop.appearance" "color-scheme": 1 dark, 2 light). None when there is no portal
// or no preference.
std::optional<bool> desktopPrefersDark();

// Whether a theme mode shows the dark theme; system follows the desktop, else dark.
bool themeModeIsDark(ThemeModeCustom mode, const std::optional<bool> &desktopDark);

// Applies the mode to the whole application: the app's style over Fusion and the palette.
void applyAppTheme(ThemeModeCustom mode);

// Follows the desktop's colour scheme while the mode is system: re-applies the theme when the
// portal reports a change.
class DesktopColorSchemeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit DesktopColorSchemeWatcher(
        std::function<ThemeModeCustom()> currentMode, QObject *parent = nullptr);

private Q_SLOTS:
    void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    std::function<ThemeModeCustom()> m_currentMode;
};

} // namespace halvane
