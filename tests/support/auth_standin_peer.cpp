/*
 * Runs a node process that plays the hosted services, waits until its log names the ports, and
 * then lets tests steer it and read what it saw. The servers are started with port 0, so the port
 * members stay 0 until the real numbers have been parsed from the process log. Control goes in
 * over HTTP on the API port, while evidence comes back through JSON-lines files in a temp
 * directory, read afresh on each query. Failures to start or reach the process are thrown as
 * PeerError; a missing mail instead fails the running test.
 */
#include "support/auth_standin_peer.h"

#include "support/peer_error.h"
#include "support/shared_peer.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <thread>

namespace halvane::test {

namespace {

// A file that cannot be opened gives an empty list, so a log that does not exist yet reads as
// "nothing so far". A non-blank line that does not parse as a JSON object stays in the list as an
// empty object.
QList<QJsonObject> readJsonLines(const QString &path)
{
    QList<QJsonObject> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Splitting "a\nb\n" gives three pieces, the last one empty; without this check it would
        // count as an entry.
        if (!line.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

// libcurl hands over header bytes without a terminating zero, so only size * count bounds them.
// Returning any other number than was offered makes libcurl abort the transfer.
size_t collectHeader(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Without a write callback libcurl prints the body to stdout; this one claims all bytes as taken
// and drops them.
size_t dropBody(char *, size_t size, size_t count, void *)
{
    return size * count;
}

} // namespace

AuthStandInPeer::AuthStandInPeer()
    : AuthStandInPeer(Options {})
{ }

AuthStandInPeer::AuthStandInPeer(Options options)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script = sourceDir() + QStringLiteral("/tests/support/auth_standin/auth_standin.js");
    if (node.isEmpty())
        throw PeerError(QStringLiteral("auth stand-in: node is not on PATH (run scripts/setup)"));
    if (!QFileInfo::exists(script))
        throw PeerError(QStringLiteral("auth stand-in: %1 is missing").arg(script));

    const QString dir = makeTempDir(QStringLiteral("auth-standin"));
    m_mailbox = dir + QStringLiteral("/mailbox.jsonl");
    m_requestLog = dir + QStringLiteral("/requests.jsonl");
    m_apiRequestLog = dir + QStringLiteral("/api-requests.jsonl");
    QStringList args;
    // Node 20 needs the legacy provider for s3rver's paged listings.
    if (options.hostedStorage)
        args << QStringLiteral("--openssl-legacy-provider");
    // Node takes what stands before the script path as its own options and what follows as the
    // script's arguments, so the provider switch must already be in the list here.
    args << script;
    if (options.hostedStorage) {
        const QString storage = dir + QStringLiteral("/storage");
        QDir().mkpath(storage);
        args << QStringLiteral("--storage-port") << QStringLiteral("0") << QStringLiteral("--storage-dir")
             << storage;
    }
    m_process.start(node,
        args
            + QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--mailbox"),
                m_mailbox, QStringLiteral("--anon-key"), anonymousKey(), QStringLiteral("--request-log"),
                m_requestLog, QStringLiteral("--token-lifetime"),
                QString::number(options.tokenLifetime.count()), QStringLiteral("--api-port"),
                QStringLiteral("0"), QStringLiteral("--api-request-log"), m_apiRequestLog },
        dir + QStringLiteral("/auth-standin.log"));

    static const QRegularExpression listening(
        QStringLiteral("auth stand-in listening on 127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression apiListening(
        QStringLiteral("api stand-in listening on 127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression storageListening(
        QStringLiteral("storage stand-in listening on 127\\.0\\.0\\.1:(\\d+)"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        // The whole tail is matched again on each round, so the listening lines may come in any
        // order.
        const QString log = QString::fromUtf8(m_process.logTail(1 << 16));
        const auto match = listening.match(log);
        const auto apiMatch = apiListening.match(log);
        const auto storageMatch = storageListening.match(log);
        // Without hosted storage no --storage-port was passed, so waiting for that line would only
        // run into the deadline; m_storagePort then stays 0.
        if (match.hasMatch() && apiMatch.hasMatch() && (!options.hostedStorage || storageMatch.hasMatch())) {
            m_port = quint16(match.captured(1).toUInt());
            m_apiPort = quint16(apiMatch.captured(1).toUInt());
            if (options.hostedStorage)
                m_storagePort = quint16(storageMatch.captured(1).toUInt());
            return;
        }
        // Noticing an early exit here reports the exit code and log at once instead of after the
        // full 20 s.
        if (!m_process.isRunning())
            throw PeerError(QStringLiteral("auth stand-in exited with %1:\n%2")
                                .arg(m_process.exitCode())
                                .arg(QString::fromUtf8(m_process.logTail())));
        if (std::chrono::steady_clock::now() >= deadline) {
            const QString log = QString::fromUtf8(m_process.logTail());
            // A constructor that throws never gets its own destructor run, so the process is
            // stopped here; the log for the message was read before that.
            m_process.stop();
            throw PeerError(QStringLiteral("auth stand-in did not start in 20 s:\n%1").arg(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

AuthStandInPeer::~AuthStandInPeer()
{
    m_process.stop();
}

AuthStandInPeer &AuthStandInPeer::shared()
{
    return sharedPeer<AuthStandInPeer>();
}

QString AuthStandInPeer::anonymousKey()
{
    // Header {"alg":"HS256","typ":"JWT"}, a payload naming the anonymous role, a made-up signature.
    static const QString key = [] {
        // JWT parts use the URL alphabet and no "=" padding, hence both flags.
        const QByteArray header
            = QByteArray(R"({"alg":"HS256","typ":"JWT"})")
                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const QByteArray payload = QByteArray(
            R"({"iss":"halvane-test","ref":"standinstandinstandin","role":"anon","iat":1700000000,"exp":2000000000})")
                                       .toBase64(
                                           QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QByteArray key = header + '.' + payload + '.';
        // The filler brings the key to 203 characters whatever the payload holds, as long as the
        // first two parts leave room. Now 36 + 1 + 134 + 1 = 172 characters come before it, so 31
        // are added.
        const QByteArray signature = QByteArray(203 - key.size(), 'S');
        return QString::fromLatin1(key + signature);
    }();
    return key;
}

QList<QJsonObject> AuthStandInPeer::mails() const
{
    return readJsonLines(m_mailbox);
}

QString AuthStandInPeer::lastLink(const QString &to, const QString &type) const
{
    const QList<QJsonObject> all = mails();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->value(QStringLiteral("to")).toString() == to.toLower()
            && it->value(QStringLiteral("type")).toString() == type)
            return it->value(QStringLiteral("link")).toString();
    }
    ADD_FAILURE() << "no " << type.toStdString() << " mail to " << to.toStdString();
    return {};
}

QList<QJsonObject> AuthStandInPeer::requests() const
{
    return readJsonLines(m_requestLog);
}

QList<QJsonObject> AuthStandInPeer::apiRequests() const
{
    return readJsonLines(m_apiRequestLog);
}

void AuthStandInPeer::scriptApiReply(
    const QString &method, const QString &path, int status, const QJsonValue &body) const
{
    QJsonObject script { { QStringLiteral("method"), method }, { QStringLiteral("path"), path },
        { QStringLiteral("status"), status } };
    // Undefined leaves the key out, which is different from a JSON null: null is a value and is
    // sent as the body.
    if (!body.isUndefined())
        script.insert(QStringLiteral("body"), body);
    postControl(QStringLiteral("/__standin/script"), script);
}

void AuthStandInPeer::setAccountReply(const QString &userId, const QJsonObject &reply) const
{
    postControl(QStringLiteral("/__standin/account"),
        { { QStringLiteral("userId"), userId }, { QStringLiteral("reply"), reply } });
}

void AuthStandInPeer::postControl(const QString &path, const QJsonObject &body) const
{
    CURL *curl = curl_easy_init();
    const QByteArray url = (apiOrigin() + path).toUtf8();
    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // libcurl keeps this pointer and does not copy the bytes, so data must live until
    // curl_easy_perform returns. Setting the option also turns the request into a POST.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(data.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, dropBody);
    // Switches proxies off for all hosts, so an http_proxy variable on the machine cannot divert
    // the loopback request.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // Must come before the cleanup, which frees the handle. The status stays 0 when no answer
    // arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || status != 200)
        throw PeerError(QStringLiteral("api stand-in: %1 failed (%2, %3)")
                            .arg(path, QString::fromLatin1(curl_easy_strerror(code)))
                            .arg(status));
}

// libcurl does not follow redirects unless told to, so the first answer's Location header can be
// read without its target being contacted. An answer without that header gives an empty string,
// whatever its status; only a failed transfer throws.
QString AuthStandInPeer::followLink(const QString &link) const
{
    CURL *curl = curl_easy_init();
    QByteArray headers;
    const QByteArray url = link.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, dropBody);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK)
        throw PeerError(QStringLiteral("auth stand-in: link not followed: %1").arg(curl_easy_strerror(code)));
    // Multiline mode lets ^ and $ match at each header line, and the last \s* takes the carriage
    // return: "Location: /done\r\n" captures "/done".
    static const QRegularExpression location(QStringLiteral("^location:\\s*(\\S+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const auto match = location.match(QString::fromUtf8(headers));
    return match.hasMatch() ? match.captured(1) : QString();
}

// A TOTP code holds only for the current time step, so fetch it right before it is used. The trim
// removes the newline after the printed code.
QString oathtoolCode(const QString &base32Secret)
{
    const ProcessResult result = runProcess(
        QStringLiteral("oathtool"), { QStringLiteral("--totp"), QStringLiteral("-b"), base32Secret });
    if (result.exitCode != 0)
        throw PeerError(QStringLiteral("oathtool failed: ") + QString::fromUtf8(result.err));
    return QString::fromUtf8(result.out).trimmed();
}

} // namespace halvane::test
