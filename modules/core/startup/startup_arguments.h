#pragma once

#include "core/util/clock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

inline constexpr char kMinimizedFlag[] = "/minimized";

std::optional<QString> lastArgumentOrNull(const QStringList &arguments);

// A "halvane:" link, as the URL scheme hands it over.
bool isHalvaneLink(const QString &argument);

// Relative paths that exist made absolute, for a start that hands its arguments to another
// process with another working folder.
QStringList withAbsolutePaths(const QStringList &arguments);

// What the command line (of this start, or forwarded by a second start) asks for: "/minimized"
// hides the window into the tray 500 ms later; a "halvane:" link goes to the link handler; a
// last argument naming an existing file or folder becomes an incoming clipboard item.
class StartupArgumentHandler : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<void()> hideMainWindow;
        std::function<void()> showMainWindow;
        std::function<void(const QString &path)> addIncomingItem;
        std::function<void(const QString &link)> openLink;
    };

    StartupArgumentHandler(Hooks hooks, Clock &clock = systemClock(), QObject *parent = nullptr);
    ~StartupArgumentHandler() override;

    // The arguments of this start, without the program; emptied once a path or link is taken.
    void handleStartupArguments(QStringList &arguments);
    // The arguments a second start sent over; an empty list brings the window up.
    void handleForwardedArguments(const QStringList &arguments);

private:
    bool takeLastArgument(const QStringList &arguments);

    Hooks m_hooks;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_hideTimer;
};

} // namespace halvane
