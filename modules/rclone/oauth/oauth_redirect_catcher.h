#pragma once

#include "rclone/oauth/oauth_redirect_event.h"

#include <QObject>
#include <QString>

#include <memory>

namespace halvane {

// The HTTP server on 127.0.0.1 that the provider's sign-in page redirects the browser to. It
// answers a GET of any path; other methods get 405 and a GET that announces a body gets 413, both
// unread. A redirect with a code and the expected "state" is passed on and answered with a page that sends the user back to the app; one without a code gets 404. Either
// ends the catcher: it answers one sign-in. A redirect whose "state" is not the one this sign-in
// asked for is refused and the catcher goes on waiting, so that another page cannot slip its own
// code into our sign-in.
class OAuthRedirectCatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kPort = 53682;

    explicit OAuthRedirectCatcher(QString expectedState, QObject *parent = nullptr);
    ~OAuthRedirectCatcher() override;

    // Binds 127.0.0.1 and the port and serves on a thread of its own. Throws RcloneError when
    // the port is taken.
    void listen(quint16 port = kPort);
    // Stops serving (a request in progress is still answered) and waits for the thread.
    void close();
    bool isListening() const;

Q_SIGNALS:
    // From the serving thread; connect with a receiver to get it on the receiver's thread.
    void redirected(const halvane::OAuthRedirectEvent &event);
    // A redirect came without a code; the catcher has closed.
    void codeMissing();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace halvane
