#pragma once

#include "core/network/http_client.h"

#include <QMutex>
#include <QString>
#include <QStringList>

namespace halvane {

// The message channel into the background worker that runs one upload. "cancel" also fires the
// worker's cancel handle at once, so a stalled request ends without waiting for the next poll.
class UploadWorkerChannel
{
public:
    explicit UploadWorkerChannel(CancelToken cancel)
        : m_cancel(std::move(cancel))
    { }

    void send(const QString &message)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_inbox.append(message);
        }
        if (message == QLatin1String("cancel"))
            m_cancel.cancel();
    }

    // The worker's cancel poll: takes the first pending message and cancels on "cancel".
    void poll()
    {
        QString message;
        {
            QMutexLocker lock(&m_mutex);
            if (m_inbox.isEmpty())
                return;
            message = m_inbox.takeFirst();
        }
        if (message == QLatin1String("cancel"))
            m_cancel.cancel();
    }

    const CancelToken &cancelToken() const { return m_cancel; }

private:
    CancelToken m_cancel;
    QMutex m_mutex;
    QStringList m_inbox;
};

} // namespace halvane
