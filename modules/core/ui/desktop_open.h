#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace halvane {

// Opens a local file with the program the desktop associates with it. The path goes as a
// file URL to the desktop's opener, never through a shell, so no file name can run a command.
// On failure the toast "No installed application can open this file." is shown.
class DesktopFileOpener
{
public:
    using UrlOpener = std::function<bool(const QUrl &)>;
    using Toast = std::function<void(const QString &)>;

    // Defaults: QDesktopServices::openUrl, and no toast.
    explicit DesktopFileOpener(UrlOpener opener = {}, Toast toast = {});

    bool openWithSystem(const QString &path) const;

private:
    UrlOpener m_opener;
    Toast m_toast;
};

} // namespace halvane
