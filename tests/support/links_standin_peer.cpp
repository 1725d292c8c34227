/*
 * Runs a node script as a child process and talks to it over loopback HTTP with libcurl. The
 * constructor returns only once it has read the script's port from the process log, since every
 * later request builds its URL from that port. The public methods wrap one blocking helper, which
 * throws PeerError when the transfer itself fails.
 */
#include "support/links_standin_peer.h"

#include "support/peer_error.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <curl/curl.h>

#include <thread>

namespace halvane::test {

namespace {

// libcurl may deliver one reply in several pieces, so each is appended; returning less than size *
// count would make it abort the transfer.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

LinksStandInPeer::LinksStandInPeer(const QString &token)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script = sourceDir() + QStringLiteral("/tests/support/links_standin/links_standin.js");
    if (node.isEmpty())
        throw PeerError(QStringLiteral("links stand-in: node is not on PATH (run scripts/setup)"));
    if (!QFileInfo::exists(script))
        throw PeerError(QStringLiteral("links stand-in: %1 is missing").arg(script));
    const QString dir = makeTempDir(QStringLiteral("links-standin"));
    m_process.start(
        node, { script, QStringLiteral("--token"), token }, dir + QStringLiteral("/links-standin.log"));
    // The system picks no port for us here: the script announces its own, and the capture group
    // takes it from that log line.
    static const QRegularExpression listening(
        QStringLiteral("links stand-in listening on 127\\.0\\.0\\.1:(\\d+)"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const auto match = listening.match(QString::fromUtf8(m_process.logTail(1 << 16)));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            return;
        }
        // An early exit ends the wait at once, with the log in the error, instead of using up the
        // 20 seconds.
        if (!m_process.isRunning())
            throw PeerError(
                QStringLiteral("links stand-in exited:\n%1").arg(QString::fromUtf8(m_process.logTail())));
        if (std::chrono::steady_clock::now() > deadline)
            throw PeerError(QStringLiteral("links stand-in did not start"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

LinksStandInPeer::~LinksStandInPeer()
{
    m_process.stop();
}

// The HTTP status is not examined: the body of a 404 comes back just like that of a 200.
QByteArray LinksStandInPeer::call(const QByteArray &method, const QString &path, const QByteArray &body) const
{
    CURL *curl = curl_easy_init();
    QByteArray reply;
    const QByteArray url = (origin() + path).toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    if (!body.isEmpty()) {
        // libcurl keeps this pointer without copying, so body has to stay alive until the transfer
        // ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    // Freed before the check so that the throwing path releases the handle too.
    curl_easy_cleanup(curl);
    if (code != CURLE_OK)
        throw PeerError(
            QStringLiteral("links stand-in: %1").arg(QString::fromUtf8(curl_easy_strerror(code))));
    return reply;
}

void LinksStandInPeer::configure(const QJsonObject &config) const
{
    call("POST", QStringLiteral("/_test/config"), QJsonDocument(config).toJson(QJsonDocument::Compact));
}

QJsonArray LinksStandInPeer::requests() const
{
    // A reply that is not a JSON array gives an empty array.
    return QJsonDocument::fromJson(call("GET", QStringLiteral("/_test/requests"))).array();
}

QJsonArray LinksStandInPeer::records() const
{
    return QJsonDocument::fromJson(call("GET", QStringLiteral("/_test/records"))).array();
}

} // namespace halvane::test
