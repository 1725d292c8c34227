/*
 * Chooses between the light, dark and black looks and applies one to the whole application.
 * applyAppTheme() settles on dark or light, asking the desktop portal only in system mode,
 * installs AppStyle if it is not there yet, then sets the palette from buildAppTheme(). AppStyle
 * adds the coloured face of raised buttons to Fusion and draws it from its own dark flag, so flag
 * and palette must change together. DesktopColorSchemeWatcher calls applyAppTheme() again when the
 * portal signals a change.
 */
#include "shell/ui/window/app_theme.h"

#include "core/ui/theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace halvane {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// Maps 1 to true and 2 to false; 0 or any other number means no preference and leaves the choice
// to the caller's fallback.
std::optional<bool> schemeToDark(uint scheme)
{
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

// The portal wraps the value in one or two variants, depending on its version.
uint unwrapScheme(QVariant value)
{
    // Peels off one layer per turn until the value is no longer a QDBusVariant, so a 1 inside two
    // variants comes out as 1. What cannot be turned into a number becomes 0, which schemeToDark()
    // reads as no preference.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}

} // namespace

// Both branches must define the same keys: buildAppTheme() looks them up by name, and a missing
// one gives an invalid QColor without any error. The divider is white or black at alpha 31 of 255,
// about 12 percent, so it tints whatever lies beneath it.
QMap<QString, QColor> appPalette(bool dark)
{
    if (dark)
        return { { QStringLiteral("primary"), QColor(0x61, 0x88, 0xFF) },
            { QStringLiteral("primary-light"), QColor(0xEF, 0xF6, 0xFF) },
            { QStringLiteral("primary-dark"), QColor(0x93, 0xC5, 0xFD) },
            { QStringLiteral("divider"), QColor(255, 255, 255, 31) },
            { QStringLiteral("background-alt"), QColor(0x22, 0x22, 0x26) } };
    return { { QStringLiteral("primary"), QColor(0x3B, 0x82, 0xF6) },
        { QStringLiteral("primary-light"), QColor(0xBF, 0xDB, 0xFE) },
        { QStringLiteral("primary-dark"), QColor(0x25, 0x63, 0xEB) },
        { QStringLiteral("divider"), QColor(0, 0, 0, 31) },
        { QStringLiteral("background-alt"), QColor(0xF6, 0xF8, 0xFA) } };
}

QPalette buildAppTheme(bool dark, bool black)
{
    const auto roles = appPalette(dark);
    const ThemeModeCustom base
        = dark ? (black ? ThemeModeCustom::black : ThemeModeCustom::dark) : ThemeModeCustom::light;
    QPalette palette = paletteFor(base, QPalette());
    const QColor primary = roles.value(QStringLiteral("primary"));
    // black overrides the window colour by itself, so it belongs only with dark set;
    // applyAppTheme() passes it that way.
    const QColor backgroundAlt = black ? QColor(Qt::black) : roles.value(QStringLiteral("background-alt"));
    palette.setColor(QPalette::Window, backgroundAlt);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::Link, dark ? roles.value(QStringLiteral("primary-dark")) : primary);
    // The plain button role stays quiet: combo boxes, tool buttons and scroll bars use it too.
    // Raised buttons take their own colours from AppStyle.
    palette.setColor(
        QPalette::Button, dark ? (black ? QColor(0x1A, 0x1A, 0x1C) : QColor(0x2C, 0x2C, 0x31)) : Qt::white);
    palette.setColor(QPalette::Mid, roles.value(QStringLiteral("divider")));
    return palette;
}

QColor raisedButtonColor(bool dark)
{
    return dark ? QColor(0x44, 0x8A, 0xFF) : QColor(0x21, 0x96, 0xF3);
}

namespace {

// A raised button: a push button with a text that is neither flat nor styled by a sheet of its
// own. A button of icons alone keeps the plain face its themed icons are drawn for.
bool isRaisedButton(const QStyleOption *option, const QWidget *widget)
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (!button || button->text.isEmpty()
        || (button->features & (QStyleOptionButton::Flat | QStyleOptionButton::CommandLinkButton)))
        return false;
    return qobject_cast<const QPushButton *>(widget) && widget->styleSheet().isEmpty();
}

} // namespace

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

// Takes over just the bevel and the label of raised buttons and leaves the rest to Fusion. A whole
// push button is drawn by asking the proxy for these two parts in turn, which is how they arrive
// here.
void AppStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (!isRaisedButton(option, widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (element == CE_PushButtonBevel) {
        const bool enabled = option->state & State_Enabled;
        const bool down = option->state & (State_Sunken | State_On);
        const bool hover = option->state & State_MouseOver;
        const bool focus = option->state & State_HasFocus;
        // The first state that applies wins: disabled, then pressed or checked, then hovered.
        // darker(120) divides the brightness by 1.2 and lighter(110) multiplies it by 1.1.
        QColor fill = raisedButtonColor(m_dark);
        if (!enabled)
            fill = option->palette.color(QPalette::Disabled, QPalette::Button);
        else if (down)
            fill = fill.darker(120);
        else if (hover)
            fill = fill.lighter(110);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(frame, 4, 4);
        // Keyboard focus stays visible on the coloured face.
        if (focus && enabled) {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(m_dark ? QColor(Qt::white) : QColor(0x0D, 0x47, 0xA1), 1.5));
            painter->drawRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
        }
        painter->restore();
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            button && (button->features & QStyleOptionButton::HasMenu)) {
            QStyleOptionButton indicator = *button;
            const int size = pixelMetric(PM_MenuButtonIndicator, button, widget);
            // Places the arrow near the right edge: for a button 100 pixels wide starting at 0,
            // right() is 99, so an arrow of size 12 starts at 99 - 12 - 4 = 83.
            indicator.rect
                = QRect(button->rect.right() - size - 4, button->rect.top(), size, button->rect.height());
            indicator.palette.setColor(QPalette::ButtonText, Qt::white);
            proxy()->drawPrimitive(PE_IndicatorArrowDown, &indicator, painter, widget);
        }
        return;
    }
    if (element == CE_PushButtonLabel) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            // Works on a copy, as the option is const. Only an enabled label turns white; a
            // disabled one keeps its palette colours, in line with the disabled fill of the bevel.
            QStyleOptionButton label = *button;
            if (label.state & State_Enabled) {
                label.palette.setColor(QPalette::ButtonText, Qt::white);
                label.palette.setColor(QPalette::WindowText, Qt::white);
            }
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

std::optional<bool> desktopPrefersDark()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusInterface portal(kPortalService, kPortalPath, kPortalSettings, bus);
    if (!portal.isValid())
        return std::nullopt;
    // The read blocks the calling thread, so its wait is capped at 500 ms; a timeout arrives as an
    // error reply and counts as no preference.
    portal.setTimeout(500);
    const QDBusMessage reply = portal.call(QStringLiteral("Read"), kAppearance, kColorScheme);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return schemeToDark(unwrapScheme(reply.arguments().constFirst()));
}

bool themeModeIsDark(ThemeModeCustom mode, const std::optional<bool> &desktopDark)
{
    switch (mode) {
    case ThemeModeCustom::light:
        return false;
    case ThemeModeCustom::system:
        return desktopDark.value_or(true);
    case ThemeModeCustom::dark:
    case ThemeModeCustom::black:
        return true;
    }
    return true;
}

void applyAppTheme(ThemeModeCustom mode)
{
    const bool dark
        = themeModeIsDark(mode, mode == ThemeModeCustom::system ? desktopPrefersDark() : std::nullopt);
    auto *style = qobject_cast<AppStyle *>(QApplication::style());
    if (!style) {
        style = new AppStyle;
        QApplication::setStyle(style);
    }
    // setDark() only stores the flag; the palette change after it is what makes the widgets
    // repaint, so the flag has to be set first.
    style->setDark(dark);
    QApplication::setPalette(buildAppTheme(dark, dark && mode == ThemeModeCustom::black));
}

DesktopColorSchemeWatcher::DesktopColorSchemeWatcher(
    std::function<ThemeModeCustom()> currentMode, QObject *parent)
    : QObject(parent)
    , m_currentMode(std::move(currentMode))
{
    // The slot is looked up by its signature at run time, so the text in SLOT must follow any
    // change to the parameters of settingChanged().
    QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kPortalSettings,
        QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void DesktopColorSchemeWatcher::settingChanged(
    const QString &nameSpace, const QString &key, const QDBusVariant &)
{
    // The portal sends this signal for other settings too, hence the filter. An empty
    // m_currentMode is ruled out before the call, since calling it would throw. The value that
    // came with the signal is not used: applyAppTheme() reads it afresh.
    if (nameSpace == kAppearance && key == kColorScheme && m_currentMode
        && m_currentMode() == ThemeModeCustom::system)
        applyAppTheme(ThemeModeCustom::system);
}

} // namespace halvane
