/*
 * Hands a local file to the desktop's opener and reports every failure the same way, as false plus
 * the optional toast, whether the path is empty, the opener refuses or it throws a std::exception.
 */
#include "core/ui/desktop_open.h"

#include "core/logging/logger.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace halvane {

DesktopFileOpener::DesktopFileOpener(UrlOpener opener, Toast toast)
    : m_opener(opener ? std::move(opener)
                      : UrlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); }))
    , m_toast(std::move(toast))
{ }

bool DesktopFileOpener::openWithSystem(const QString &path) const
{
    bool opened = false;
    try {
        opened = !path.isEmpty() && m_opener(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    } catch (const std::exception &e) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Open failed. Error: ") + QString::fromUtf8(e.what()));
    }
    if (!opened && m_toast)
        m_toast(QStringLiteral("No installed application can open this file."));
    return opened;
}

} // namespace halvane
