/*
 * Turns an object URL into one a local player can open. A probe of the object's first bytes
 * decides: a plain object keeps its URL, while for an encrypted one the key and nonce go into a
 * table of this process and the new URL carries only a random token. The proxy's side of the
 * exchange takes the token from a request path and looks the parts up again. The table has its own
 * mutex and the port is atomic, because URLs may be prepared on worker threads. A separate check
 * tells whether a URL lies in the profile's storage.
 */
#include "media/streaming_url.h"

#include "core/network/client_identity.h"
#include "core/network/http_client.h"
#include "core/network/redaction.h"
#include "crypto/aes_key_wrap.h"
#include "crypto/content_format.h"
#include "crypto/crypto_error.h"
#include "crypto/encodings.h"
#include "crypto/key_material.h"
#include "crypto/secure_random.h"
#include "media/streaming_range.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_encryption.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QMutex>

#include <atomic>
#include <deque>

namespace halvane {

namespace {

// Read when a URL is built, so a changed port affects later URLs only; streamingUrlOnPort moves
// the earlier ones.
std::atomic<int> g_proxyPort { kStreamingProxyPort };

constexpr char kStreamPathPrefix[] = "/stream/";
// Streams kept for the URLs handed out; the oldest go first (a player holds a few at a time).
constexpr std::size_t kMaxStreams = 512;

int effectivePort(const QUrl &url)
{
    // Fills in the scheme's default, so an https URL without a port equals one that names 443.
    return url.port(url.scheme() == QStringLiteral("https") ? 443 : 80);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // taken does not tell how many leading bytes matched.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Entries stand in the order they were added, so the front is the oldest. Hold the mutex for any
// access to the streams.
struct StreamTable
{
    QMutex mutex;
    std::deque<std::pair<QByteArray, StreamingUrlParts>> streams;
};

StreamTable &streamTable()
{
    static StreamTable table;
    return table;
}

} // namespace

int streamingProxyPort()
{
    return g_proxyPort.load();
}

void setStreamingProxyPort(int port)
{
    g_proxyPort.store(port);
}

QString buildStreamingProxyUrl(const StreamingUrlParts &parts)
{
    // 24 bytes become 48 lowercase hex digits, the only characters streamingTokenOfPath accepts.
    const QByteArray token = secureRandomBytes(24).toHex();
    {
        StreamTable &table = streamTable();
        QMutexLocker lock(&table.mutex);
        table.streams.emplace_back(token, parts);
        // The 513th stream pushes out the first, whose URL then finds nothing. A lookup does not
        // move an entry, so age counts from creation, not from last use.
        while (table.streams.size() > kMaxStreams)
            table.streams.pop_front();
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(streamingProxyPort()) + QLatin1String(kStreamPathPrefix)
        + QString::fromLatin1(token);
}

std::optional<StreamingUrlParts> streamingUrlParts(const QByteArray &token)
{
    if (token.isEmpty())
        return std::nullopt;
    StreamTable &table = streamTable();
    QMutexLocker lock(&table.mutex);
    std::optional<StreamingUrlParts> found;
    // The loop runs on after a match, so its length does not show where the token stands. The
    // parts are copied under the lock and stay valid for the caller if the entry is dropped later.
    for (const auto &[known, parts] : table.streams)
        if (constantTimeEquals(known, token))
            found = parts;
    return found;
}

QByteArray streamingTokenOfPath(const QByteArray &path)
{
    if (!path.startsWith(kStreamPathPrefix))
        return {};
    // The array's size counts its terminating zero: 9 - 1 = 8 characters are cut, so
    // "/stream/ab12" gives "ab12". A further slash or an uppercase letter makes the result empty.
    const QByteArray token = path.mid(qsizetype(sizeof(kStreamPathPrefix)) - 1);
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    return token;
}

QString streamingUrlOnPort(const QString &url, int port)
{
    if (!isStreamingProxyUrl(url))
        return url;
    QUrl parsed(url);
    parsed.setPort(port);
    return parsed.toString(QUrl::FullyEncoded);
}

bool isStreamingProxyUrl(const QString &url)
{
    const QUrl parsed(url);
    // Only the form is checked, not the table, so the URL of a dropped stream still passes. QUrl
    // gives port -1 when none is written, so the port must be explicit.
    return parsed.scheme() == QStringLiteral("http") && parsed.host() == QStringLiteral("127.0.0.1")
        && parsed.port() > 0 && !parsed.hasQuery()
        && !streamingTokenOfPath(parsed.path(QUrl::FullyEncoded).toLatin1()).isEmpty();
}

QByteArray profileDataKey(const StorageProfile &profile)
{
    const auto config = encryptionConfigOf(profile);
    if (!config)
        throw CryptoError(CryptoError::Kind::State, QStringLiteral("The profile has no encryption password"));
    if (config->rcloneDataKey)
        return *config->rcloneDataKey;
    return contentDataKey(derivedKeyOf(*config));
}

StreamingUrl prepareStreamingUrl(
    const StorageProfile &profile, const QString &objectUrl, const std::optional<QByteArray> &shareContentKey)
{
    HttpRequest request;
    request.url = objectUrl.toUtf8();
    request.headers = { { "range", "bytes=0-70" }, { "cache-control", "no-cache" },
        { "user-agent", clientIdentityString().toUtf8() } };
    request.timeout = std::chrono::seconds(60);
    HttpClient client;
    const HttpResponse response = client.send(request);
    // An error answer must not pass for an unencrypted object: the player would get the raw bytes.
    if (response.status != 200 && response.status != 206)
        throw StreamingProxyError(QStringLiteral("The media could not be read: HTTP status %1 for %2")
                                      .arg(response.status)
                                      .arg(redactUrl(objectUrl)));
    // A server that ignores the range sends more than bytes 0 to 70, so the body is cut to the
    // same 71 bytes before the format is detected.
    const QByteArray head = response.body.left(71);
    const ContentFormat format = detectContentFormat(head);
    if (format == ContentFormat::Plain)
        return { false, objectUrl };
    const bool isV2 = format == ContentFormat::V2;
    // The probe's 71 bytes hold the V2 nonce and wrapped key, not the version bytes after them.
    if (head.size() < (isV2 ? kMagicSize + kNonceSizeV2 + kWrappedKeySize : contentHeaderSizeV1))
        throw StreamingProxyError(QStringLiteral("The encrypted media's header is truncated"));
    // Fetched only once the object proved encrypted, so a plain object plays without an encryption
    // password.
    const QByteArray dataKey = profileDataKey(profile);
    StreamingUrlParts parts;
    parts.objectUrl = objectUrl;
    parts.isV2 = isV2;
    // A V2 object has a content key of its own, which the profile's data key unwraps. A V1 object
    // is read with the data key itself, and shareContentKey has no effect on it.
    if (isV2) {
        parts.nonce = head.mid(kMagicSize, kNonceSizeV2);
        const QByteArray wrapped = shareContentKey ? *shareContentKey : head.mid(31, kWrappedKeySize);
        parts.key = aesKeyUnwrapBytes(wrapped, QString::fromLatin1(dataKey.toBase64()));
    } else {
        parts.nonce = head.mid(kMagicSize, kNonceSizeV1);
        parts.key = dataKey;
    }
    return { true, buildStreamingProxyUrl(parts) };
}

QFuture<StreamingUrl> prepareStreamingUrlAsync(
    const StorageProfile &profile, const QString &objectUrl, const std::optional<QByteArray> &shareContentKey)
{
    // Captured by value: the caller's references may be gone when the worker thread runs this.
    return QtConcurrent::run([profile, objectUrl, shareContentKey] {
        return prepareStreamingUrl(profile, objectUrl, shareContentKey);
    });
}

QString mediaPlaybackUrl(const StorageProfile &profile, const QString &entryType, const QString &objectUrl,
    const std::optional<QByteArray> &shareContentKey)
{
    // Returns before any request, so other entry types and profiles without encryption cost no
    // probe.
    if (!profile.encryptionKey
        || (entryType != QStringLiteral("video") && entryType != QStringLiteral("audio")))
        return objectUrl;
    return prepareStreamingUrl(profile, objectUrl, shareContentKey).url;
}

bool isProfileStorageUrl(const StorageProfile &profile, const QUrl &url)
{
    if (!url.isValid() || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))
        || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host().toLower();
    // No "." or ".." segment: a server that resolves them could be led out of the bucket.
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/');
    // The path was decoded before the split, so "%2e%2e" is caught as well as "..".
    for (const QString &segment : segments)
        if (segment == u"." || segment == u"..")
            return false;
    // With bucket "media", either the host is "media." plus the endpoint's host, or the hosts are
    // equal and the path starts with the bucket: "/media/a.mp4" splits into "", "media" and
    // "a.mp4". "/media" alone has two segments and does not match.
    const auto matches = [&](const QUrl &base) {
        if (base.scheme() != url.scheme() || effectivePort(base) != effectivePort(url))
            return false;
        const QString baseHost = base.host().toLower();
        if (host == profile.bucketName.toLower() + u'.' + baseHost)
            return true;
        // Path style: the endpoint serves every bucket, the profile's own is the first segment.
        return host == baseHost && !profile.bucketName.isEmpty() && segments.size() >= 3
            && segments[0].isEmpty() && segments[1] == profile.bucketName;
    };
    try {
        const StorageProfile parsed = parseEndpointIntoProfile(profile);
        QUrl endpoint;
        endpoint.setScheme(parsed.useSSL.value_or(true) ? QStringLiteral("https") : QStringLiteral("http"));
        endpoint.setHost(parsed.host.value_or(QString()));
        // Left unset otherwise, so effectivePort falls back to the scheme's default.
        if (parsed.port)
            endpoint.setPort(int(*parsed.port));
        if (!endpoint.host().isEmpty() && matches(endpoint))
            return true;
    } catch (const std::exception &) {
        // An endpoint that does not parse allows nothing; the custom domain may still.
    }
    if (profile.customDomain && !profile.customDomain->isEmpty()) {
        // Without a scheme QUrl would take a bare domain for a path and find no host, so https is
        // assumed. Only scheme, host and port are compared here; the path need not name the
        // bucket.
        QUrl custom(profile.customDomain->contains(QStringLiteral("://"))
                ? *profile.customDomain
                : QStringLiteral("https://") + *profile.customDomain);
        if (custom.isValid() && custom.host().toLower() == host && custom.scheme() == url.scheme()
            && effectivePort(custom) == effectivePort(url))
            return true;
    }
    return false;
}

QString redactStreamingUrl(const QString &url)
{
    if (!isStreamingProxyUrl(url))
        return redactUrl(url);
    QUrl parsed(url);
    parsed.setPath(QLatin1String(kStreamPathPrefix) + QStringLiteral("…"));
    // Full encoding turns the ellipsis into its three UTF-8 bytes, which are put back so that the
    // message stays readable.
    return parsed.toString(QUrl::FullyEncoded).replace(QStringLiteral("%E2%80%A6"), QStringLiteral("…"));
}

} // namespace halvane
