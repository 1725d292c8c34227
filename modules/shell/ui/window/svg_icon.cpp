#include "shell/ui/window/svg_icon.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

static void initShellIconResources()
{
    Q_INIT_RESOURCE(shell_icons);
    // The application icon lives with the desktop entries.
    Q_INIT_RESOURCE(desktop_entries);
}

namespace halvane {

namespace {

// Renders the SVG at paint time, so icons stay sharp at every size and device pixel ratio.
class SvgIconEngine : public QIconEngine
{
public:
    explicit SvgIconEngine(QByteArray svg)
        : m_svg(std::move(svg))
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QSvgRenderer renderer(m_svg);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(painter, rect);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(), size * scale), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QIconEngine *clone() const override { return new SvgIconEngine(m_svg); }

private:
    QByteArray m_svg;
};

QByteArray readResource(const QString &path)
{
    static const bool registered = [] {
        initShellIconResources();
        return true;
    }();
    (void)registered;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

QIcon svgIcon(const QString &name, const QColor &color)
{
    QByteArray svg = readResource(QStringLiteral(":/icons/shell/") + name + QStringLiteral(".svg"));
    const QColor fill = color.isValid() ? color : QApplication::palette().color(QPalette::WindowText);
    svg.replace("currentColor", fill.name(QColor::HexRgb).toLatin1());
    return QIcon(new SvgIconEngine(svg));
}

QIcon svgFileIcon(const QString &path)
{
    readResource(QString());
    return QIcon(new SvgIconEngine(readResource(path)));
}

} // namespace halvane
