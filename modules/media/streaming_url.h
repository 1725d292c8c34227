#pragma once

#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>

namespace halvane {

// The usual loopback port of the decrypting streaming proxy.
inline constexpr int kStreamingProxyPort = 11551;

// The port the proxy binds first and its new URLs name; after the proxy had to take another
// port (the usual one was taken), that one. Tests move it to a free one.
int streamingProxyPort();
void setStreamingProxyPort(int port);

struct StreamingUrl
{
    bool isEncryptedStream = false;
    QString url;
};

// What the proxy needs to serve one stream. It stays in this process: the URL names it by a
// random token only, so whoever reads the URL (or listens on a port it names) learns no key.
struct StreamingUrlParts
{
    QString objectUrl;
    QByteArray nonce;
    QByteArray key;
    bool isV2 = false;
};

// Keeps the parts under a new random token and gives "http://127.0.0.1:PORT/stream/TOKEN".
QString buildStreamingProxyUrl(const StreamingUrlParts &parts);
// The parts a stream token names; none for an unknown token (compared in constant time).
std::optional<StreamingUrlParts> streamingUrlParts(const QByteArray &token);
// The token of a proxy URL's path ("/stream/TOKEN"); empty for any other path.
QByteArray streamingTokenOfPath(const QByteArray &path);
// The same stream on the proxy's port: URLs made before the proxy moved to another port.
QString streamingUrlOnPort(const QString &url, int port);

// The profile's content data key: the stored rclone data key, else the first 32 bytes of its key
// material (derived when not stored: call on a worker). Throws CryptoError without a password.
QByteArray profileDataKey(const StorageProfile &profile);

// Probes the object's first 71 bytes; an encrypted object gives a proxy URL, anything else the
// object URL unchanged. shareContentKey (a share's wrapped content key) replaces a V2 header's.
// Blocks: call on a worker. Throws StreamingProxyError for an error status of the probe and
// HttpError for a failed request.
StreamingUrl prepareStreamingUrl(const StorageProfile &profile, const QString &objectUrl,
    const std::optional<QByteArray> &shareContentKey = std::nullopt);
QFuture<StreamingUrl> prepareStreamingUrlAsync(const StorageProfile &profile, const QString &objectUrl,
    const std::optional<QByteArray> &shareContentKey = std::nullopt);

// The URL the players open: the proxy URL for audio and video of an encrypted profile, else the
// object URL. Blocks like prepareStreamingUrl when it probes.
QString mediaPlaybackUrl(const StorageProfile &profile, const QString &entryType, const QString &objectUrl,
    const std::optional<QByteArray> &shareContentKey = std::nullopt);

// Whether a URL points at the profile's own storage endpoint (its host, the bucket's virtual
// host, or its custom domain; same scheme and port). The proxy fetches from nowhere else.
bool isProfileStorageUrl(const StorageProfile &profile, const QUrl &url);

// Whether the URL is one of this run's proxy URLs, on whichever port (the players then need the
// proxy running).
bool isStreamingProxyUrl(const QString &url);

// A proxy URL for logs and messages: the stream token is dropped.
QString redactStreamingUrl(const QString &url);

} // namespace halvane
