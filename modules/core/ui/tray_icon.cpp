#include "core/ui/tray_icon.h"

#include "core/logging/logger.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include <stdexcept>

static void initTrayIconResources()
{
    Q_INIT_RESOURCE(tray_icons);
}

namespace halvane {

namespace {

constexpr int kTrayIconSize = 18;

QIcon loadIcon(const QString &path)
{
    QIcon icon(path);
    if (icon.pixmap(kTrayIconSize, kTrayIconSize).isNull())
        throw std::runtime_error("no icon at " + path.toStdString());
    return icon;
}

} // namespace

TrayIcon::TrayIcon(const QString &appVersion, TrayMenuActions actions, QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_appVersion(appVersion)
    , m_actions(std::move(actions))
{
    initTrayIconResources();
    m_tray = new QSystemTrayIcon(this);
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString TrayIcon::iconPath(bool busy)
{
    return busy ? QStringLiteral(":/assets/icons/tray_pending.svg")
                : QStringLiteral(":/assets/icons/tray.svg");
}

void TrayIcon::setupTrayMenu()
{
    m_menu->clear();
    for (const TrayMenuEntry &entry : trayMenuEntries(m_appVersion)) {
        if (entry.separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(entry.label);
        action->setEnabled(entry.enabled);
        if (entry.key.isEmpty())
            continue;
        action->setObjectName(entry.key);
        action->setData(entry.key);
        connect(action, &QAction::triggered, this, [this, key = entry.key] {
            Q_EMIT itemTriggered(key);
            handleTrayMenuItem(key, m_actions);
        });
    }
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Both buttons open the menu; the window stays where it is.
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    setTrayIconState(false);
    m_tray->setToolTip(QStringLiteral("Halvane"));
    if (isAvailable())
        m_tray->show();
}

void TrayIcon::setTrayIconState(bool busy)
{
    try {
        m_tray->setIcon(loadIcon(iconPath(busy)));
        m_busy = busy;
    } catch (const std::exception &e) {
        Logger::get(QString::fromLatin1(kTrayLoggerName))
            .warning(QStringLiteral("Can't set icon: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace halvane
