/*
 * Holds at most one screen saver inhibition, following the caller's latest wish across
 * asynchronous D-Bus answers. enable() and disable() record the wish; a request goes out only when
 * no cookie is held and none is pending. The answer is then checked against the wish, since it may
 * have changed meanwhile. The cookie from the service is the handle needed to lift the inhibition,
 * so it is kept until release.
 */
#include "core/desktop/keep_screen_on.h"

#include "core/update/app_version.h"
#include "core/logging/logger.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace halvane {

namespace {

// A service that stays silent this long produces an error reply, handled like any other error.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage screenSaverCall(const char *method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(kScreenSaverService),
        QString::fromLatin1(kScreenSaverPath), QString::fromLatin1(kScreenSaverInterface),
        QString::fromLatin1(method));
}

} // namespace

KeepScreenOn::KeepScreenOn(QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{ }

KeepScreenOn::~KeepScreenOn()
{
    // The desktop also drops our inhibition when the bus connection closes; this covers an
    // object that goes away while the process lives on.
    if (m_cookie)
        releaseCookie(*m_cookie);
}

void KeepScreenOn::enable()
{
    m_wanted = true;
    // A pending request is reused: enable, disable, enable before the answer sends one Inhibit and
    // keeps its cookie. Once unavailable, the object does not ask again.
    if (m_cookie || m_requestPending || m_availability == Availability::unavailable)
        return;
    requestInhibit();
}

void KeepScreenOn::disable()
{
    m_wanted = false;
    // With a request still pending there is no cookie to release; the cleared wish makes the
    // answer's handler release it.
    if (!m_cookie)
        return;
    releaseCookie(*m_cookie);
    m_cookie.reset();
    Q_EMIT stateChanged();
}

void KeepScreenOn::requestInhibit()
{
    if (!m_connection.isConnected()) {
        setAvailability(Availability::unavailable);
        return;
    }
    QDBusMessage call = screenSaverCall("Inhibit");
    call << productName() << QStringLiteral("Transfers are running");
    m_requestPending = true;
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *pending) {
        pending->deleteLater();
        // Cleared before any outcome is handled, so that a later enable() can send a new request.
        m_requestPending = false;
        const QDBusPendingReply<uint> reply = *pending;
        if (reply.isError()) {
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .info(QStringLiteral("Keep screen on unavailable: ") + reply.error().message());
            setAvailability(Availability::unavailable);
            return;
        }
        // Set directly instead of through setAvailability(), so that listeners get one signal,
        // after the cookie is settled as well.
        m_availability = Availability::available;
        if (!m_wanted) {
            // Switched off while the request was on its way.
            releaseCookie(reply.value());
            Q_EMIT stateChanged();
            return;
        }
        m_cookie = reply.value();
        Q_EMIT stateChanged();
    });
}

void KeepScreenOn::releaseCookie(uint cookie)
{
    QDBusMessage call = screenSaverCall("UnInhibit");
    call << cookie;
    m_connection.send(call);
}

void KeepScreenOn::setAvailability(Availability availability)
{
    if (m_availability == availability)
        return;
    m_availability = availability;
    Q_EMIT stateChanged();
}

} // namespace halvane
