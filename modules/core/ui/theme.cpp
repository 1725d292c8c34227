#include "core/ui/theme.h"

#include <QApplication>
#include <QStyleFactory>

namespace halvane {

namespace {

QPalette darkPalette(const QColor &window, const QColor &base)
{
    QPalette p;
    const QColor text(0xe8, 0xea, 0xed);
    const QColor accent(0x4c, 0x8d, 0xf6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window.lighter(115));
    p.setColor(QPalette::ToolTipBase, window.lighter(130));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0xa0, 0xa6));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window.lighter(120));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent.lighter(120));
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, QColor(0x70, 0x75, 0x7a));
    return p;
}

QPalette lightPalette()
{
    QPalette p;
    const QColor accent(0x1a, 0x73, 0xe8);
    p.setColor(QPalette::Window, QColor(0xf6, 0xf7, 0xf9));
    p.setColor(QPalette::WindowText, QColor(0x20, 0x21, 0x24));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xef, 0xf1, 0xf4));
    p.setColor(QPalette::Text, QColor(0x20, 0x21, 0x24));
    p.setColor(QPalette::Button, QColor(0xfa, 0xfb, 0xfc));
    p.setColor(QPalette::ButtonText, QColor(0x20, 0x21, 0x24));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    return p;
}

} // namespace

QPalette paletteFor(ThemeModeCustom mode, const QPalette &systemPalette)
{
    switch (mode) {
    case ThemeModeCustom::system:
        return systemPalette;
    case ThemeModeCustom::light:
        return lightPalette();
    case ThemeModeCustom::dark:
        return darkPalette(QColor(0x20, 0x22, 0x25), QColor(0x17, 0x18, 0x1a));
    case ThemeModeCustom::black:
        return darkPalette(Qt::black, Qt::black);
    }
    return systemPalette;
}

void applyTheme(ThemeModeCustom mode)
{
    static const QPalette systemPalette = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(paletteFor(mode, systemPalette));
}

} // namespace halvane
