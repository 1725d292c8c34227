#include "transfers/ui/transfer_icons.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

static void initTransferIconResources()
{
    Q_INIT_RESOURCE(transfers_icons);
}

namespace halvane {

namespace {

QByteArray tintedSvg(const QString &name, const QColor &color)
{
    static const bool registered = [] {
        initTransferIconResources();
        return true;
    }();
    (void)registered;
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(name);
    if (it == sources.end()) {
        QFile file(QStringLiteral(":/icons/transfers/") + name + QStringLiteral(".svg"));
        it = sources.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    QByteArray svg = *it;
    return svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
}

class TintedIconEngine : public QIconEngine
{
public:
    TintedIconEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(std::move(color))
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        paintTransferIcon(*painter, m_name, m_color, rect);
        painter->restore();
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

    QIconEngine *clone() const override { return new TintedIconEngine(m_name, m_color); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

QIcon transferIcon(const QString &name, const QColor &color)
{
    return QIcon(new TintedIconEngine(name, color));
}

void paintTransferIcon(QPainter &painter, const QString &name, const QColor &color, const QRectF &rect)
{
    QSvgRenderer renderer(tintedSvg(name, color));
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, rect);
}

QColor transferRed()
{
    return QColor(0xEF, 0x44, 0x44);
}

QColor transferGreen()
{
    return QColor(0x22, 0xC5, 0x5E);
}

QColor transferYellow()
{
    return QColor(0xEA, 0xB3, 0x08);
}

QColor transferOrange()
{
    return QColor(0xF9, 0x73, 0x16);
}

QColor transferBlue()
{
    return QColor(0x3B, 0x82, 0xF6);
}

} // namespace halvane
