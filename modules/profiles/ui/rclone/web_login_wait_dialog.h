#pragma once

#include "core/util/clock.h"
#include "profiles/ui/connection_screen_host.h"

#include <QDialog>
#include <QFuture>

class QLabel;
class QPushButton;

namespace halvane {

class RcloneOAuthSignIn;

// The wait for an rclone back end's website login: the new remote is created, the provider's
// page opens in the browser and the remaining time of the 120-second wait is shown. "Cancel"
// (or Escape) ends the wait; no profile is made then, and the half-made remote goes again. The
// wait and the countdown run on the clock.
class WebLoginWaitDialog : public QDialog
{
    Q_OBJECT

public:
    WebLoginWaitDialog(const QString &type, ConnectionScreenHost host, QWidget *parent = nullptr,
        Clock &clock = systemClock());
    ~WebLoginWaitDialog() override;

    // Starts the login of a new remote of the type ("type_xxxx") and shows the wait.
    static WebLoginWaitDialog *start(
        const QString &type, ConnectionScreenHost host, QWidget *parent, Clock &clock = systemClock());

    QString remoteName() const { return m_name; }
    // Resolves once the login has ended: true when the new remote became the current profile.
    QFuture<bool> finished() const { return m_finished; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString waitText() const;

    void cancel();

private:
    void begin();
    void updateCountdown();
    void scheduleTick();

    QString m_type;
    QString m_name;
    ConnectionScreenHost m_host;
    RcloneOAuthSignIn *m_signIn;
    QLabel *m_text;
    QPushButton *m_cancel;
    Clock &m_clock;
    qint64 m_startMs;
    std::unique_ptr<ClockTimer> m_tick;
    QFuture<bool> m_finished;
};

} // namespace halvane
