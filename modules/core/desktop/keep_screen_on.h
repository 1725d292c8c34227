#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

inline constexpr char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
inline constexpr char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";
inline constexpr char kScreenSaverInterface[] = "org.freedesktop.ScreenSaver";

// The platform switch that keeps the screen awake: an inhibition of the desktop's screen saver
// through org.freedesktop.ScreenSaver (Inhibit / UnInhibit) on the session bus. Where no such
// service answers, the switch reports itself unavailable and stays off. No call blocks: the
// service's answers arrive on this object's thread.
class KeepScreenOn : public QObject
{
    Q_OBJECT

public:
    enum class Availability { unknown, available, unavailable };

    explicit KeepScreenOn(
        QDBusConnection connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    // Lifts an inhibition that is still held.
    ~KeepScreenOn() override;

    // Whether the switch was asked to be on (the service may not have answered yet).
    bool isEnabled() const { return m_wanted; }
    // Whether the desktop holds an inhibition for us now.
    bool isInhibiting() const { return m_cookie.has_value(); }
    Availability availability() const { return m_availability; }

    void enable();
    void disable();

Q_SIGNALS:
    // The desktop's inhibition began or ended, or the service turned out to be missing.
    void stateChanged();

private:
    void requestInhibit();
    void releaseCookie(uint cookie);
    void setAvailability(Availability availability);

    QDBusConnection m_connection;
    bool m_wanted = false;
    bool m_requestPending = false;
    std::optional<uint> m_cookie;
    Availability m_availability = Availability::unknown;
};

} // namespace halvane
