/*
 * Offers buttons that take and free a named lock by hand, and a label that shows the messages of
 * its port. Taking the lock is asynchronous: the answer returns to the page's thread and,
 * depending on the button, either subscribes the page to the port or ends in a toast. Sending and
 * subscribing go through the same holder's port, and both do nothing while it has none.
 */
#include "backup/ui/playground_page.h"

#include "core/logging/logger.h"
#include "core/startup/named_lock.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/page_app_bar.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

Logger &testLog()
{
    return Logger::get(QStringLiteral("BackgroundServiceTest"));
}

} // namespace

// The holder is borrowed, not owned: it has to stay alive as long as the buttons can be clicked.
PlaygroundPage::PlaygroundPage(LockHolder *holder, QWidget *parent)
    : QWidget(parent)
    , m_holder(holder)
{
    setObjectName(QStringLiteral("PlaygroundPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageAppBar(QStringLiteral("Playground"), PageAppBar::Leading::back, this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(body);
    auto *spinUp = new QPushButton(QStringLiteral("Spin up worker"), this);
    auto *send = new QPushButton(QStringLiteral("Send update"), this);
    auto *release = new QPushButton(QStringLiteral("Release lock"), this);
    auto *acquireButton = new QPushButton(QStringLiteral("Acquire lock"), this);
    for (QPushButton *button : { spinUp, send, release, acquireButton })
        body->addWidget(button, 0, Qt::AlignLeft);
    m_update = new QLabel(QStringLiteral("No update just yet"), this);
    body->addWidget(m_update);
    body->addStretch(1);

    connect(acquireButton, &QPushButton::clicked, this, [this] { acquire(false); });
    connect(spinUp, &QPushButton::clicked, this, [this] { acquire(true); });
    // The test screen's release: it frees the lock only when this page holds it.
    connect(release, &QPushButton::clicked, this, [this] { releaseLock(*m_holder); });
    connect(send, &QPushButton::clicked, this, [this] {
        if (LockPort *port = m_holder->port())
            port->send(QStringLiteral("Progress: ") + QDateTime::currentDateTime().toString(Qt::ISODate));
    });
}

// Both lock buttons come here. With subscribe set, a taken lock leads to listening on its port and
// the outcome goes to the debug output; otherwise a toast reports it.
void PlaygroundPage::acquire(bool subscribe)
{
    testLog().info(QStringLiteral("Acquiring lock"));
    QPointer<PlaygroundPage> self(this);
    // Passing the page as context runs the continuation on its thread, where widgets may be
    // touched.
    lockTestAcquire(m_holder).then(this, [self, subscribe](bool taken) {
        if (!self)
            return;
        testLog().info(QStringLiteral("Receive port: ") + lockPortText(*self->m_holder));
        if (subscribe) {
            if (taken)
                self->subscribe();
            qDebug().noquote() << QStringLiteral("Spin-up test: lock ")
                    + (taken ? QStringLiteral("taken") : QStringLiteral("not taken"));
            return;
        }
        if (taken)
            showToast(QStringLiteral("Lock acquired"));
        else
            showErrorToast(QStringLiteral("Failed to acquire lock"));
    });
}

void PlaygroundPage::subscribe()
{
    // The port is looked up after the lock was taken, not stored earlier, and it can still be null
    // here.
    LockPort *port = m_holder->port();
    if (!port)
        return;
    // With the page as the connection's context, messages stop reaching the lambda once the page
    // is destroyed.
    connect(port, &LockPort::messageReceived, this, [this](const QString &message) {
        qDebug().noquote() << QStringLiteral("Receive an update: ") + message;
        m_update->setText(message);
    });
}

} // namespace halvane
