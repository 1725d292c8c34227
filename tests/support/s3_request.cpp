#include "support/s3_request.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace halvane::test {

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collectBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
    return size * count;
}

size_t collectHeader(char *data, size_t size, size_t count, void *user)
{
    auto *headers = static_cast<HttpHeaders *>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // A status line starts the headers of a new answer (after a 100 Continue, say).
    if (line.startsWith("HTTP/"))
        headers->clear();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        headers->append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    return size * count;
}

bool hasHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct CurlSlist
{
    curl_slist *list = nullptr;
    ~CurlSlist() { curl_slist_free_all(list); }
    void add(const QByteArray &line) { list = curl_slist_append(list, line.constData()); }
};

} // namespace

QByteArray S3Reply::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString S3Reply::errorCode() const
{
    static const QRegularExpression code(QStringLiteral("<Code>([^<]*)</Code>"));
    const auto match = code.match(QString::fromUtf8(body));
    return match.hasMatch() ? match.captured(1) : QString();
}

S3Reply s3Request(const S3Access &access, const QByteArray &method, const QString &target,
    const QByteArray &body, const HttpHeaders &headers, std::chrono::milliseconds timeout)
{
    initCurlOnce();
    S3Reply reply;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        reply.curlCode = CURLE_FAILED_INIT;
        reply.error = QStringLiteral("curl_easy_init failed");
        return reply;
    }
    CURL *h = curl.get();
    const QByteArray url = (access.endpoint + target).toUtf8();
    const QByteArray sigv4 = "aws:amz:" + access.region.toUtf8() + ":s3";
    const QByteArray user = access.accessKey.toUtf8();
    const QByteArray secret = access.secretKey.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeout.count()));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keys such as "a//b" or "x/../y" must reach the server as written.
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply.headers);
    if (!user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_AWS_SIGV4, sigv4.constData());
        // Set apart rather than as "user:secret": Swift's access key holds a colon.
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, secret.constData());
    }

    CurlSlist list;
    for (const auto &[name, value] : headers)
        list.add(value.isEmpty() ? name + ";" : name + ": " + value);
    if (!user.isEmpty() && !hasHeader(headers, "x-amz-content-sha256"))
        list.add(
            "x-amz-content-sha256: " + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    // libcurl 7.88 signs every header of this list, even one written only to remove a
    // default ("Expect:"), and then sends none: so only real headers go in. A body
    // would otherwise go out as a form.
    const bool hasBody = !body.isEmpty() || method == "PUT" || method == "POST";
    if (hasBody && !hasHeader(headers, "Content-Type"))
        list.add("Content-Type: application/octet-stream");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.list);

    if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
        if (hasBody) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        }
    }

    reply.curlCode = int(curl_easy_perform(h));
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    if (reply.curlCode != CURLE_OK)
        reply.error
            = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(CURLcode(reply.curlCode)));
    return reply;
}

} // namespace halvane::test
