#pragma once

#include <QFuture>
#include <QString>

namespace halvane {

// Where the user's desktop registrations live (the XDG folders by default).
struct DesktopLocations
{
    QString applicationsDir; // …/.local/share/applications
    QString iconsDir; // …/.local/share/icons/hicolor/scalable/apps
    QString configDir; // …/.config (mimeapps.list, autostart/)

    static DesktopLocations forCurrentUser();
};

// Registers the "halvane" URL scheme for the user: the launcher entry with
// x-scheme-handler/halvane, the icon, the default handler in mimeapps.list, then the desktop
// database (update-desktop-database, xdg-mime) when those tools are installed. Blocking; raises
// std::runtime_error when a file cannot be written.
void registerUrlSchemeBlocking(const QString &executablePath, const DesktopLocations &locations);

// The same on a worker thread; start-up does not wait for it.
QFuture<void> registerUrlScheme(
    const QString &executablePath, const DesktopLocations &locations = DesktopLocations::forCurrentUser());

// mimeapps.list text with the handler set as the default for the MIME type, every other line
// kept as it was.
QString withDefaultApplication(
    const QString &mimeAppsText, const QString &mimeType, const QString &desktopFile);

// Writes the file through a temporary one when its content differs; raises on failure.
void writeFileIfChanged(const QString &path, const QByteArray &content);

} // namespace halvane
