#pragma once

#include "support/peer_process.h"

#include <QString>

namespace halvane::test {

// nginx serving the files of a folder on 127.0.0.1 and a free port, honouring Range (206 with
// Content-Range, 416 out of range). The first folder level is a bucket, as on a path-style
// storage: "/B/norange/K" serves "/B/K" whole (200), as a server that ignores Range;
// "/B/denied/…" answers 403 and "/B/missing/…" 404.
// "/cors/…" serves the files with "Access-Control-Allow-Origin: *".
class NginxPeer
{
public:
    // Throws PeerError when nginx does not start.
    explicit NginxPeer(const QString &rootDir);
    ~NginxPeer();
    NginxPeer(const NginxPeer &) = delete;
    NginxPeer &operator=(const NginxPeer &) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT/"
    QString url() const;

private:
    QString m_dir;
    quint16 m_port = 0;
    PeerProcess m_process;
};

} // namespace halvane::test
