#pragma once

#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>

namespace halvane {

// The loopback port of the decrypting streaming proxy.
inline constexpr int kStreamingProxyPort = 11551;

// The port the proxy binds and its URLs name; tests move it to a free one.
int streamingProxyPort();
void setStreamingProxyPort(int port);

// The secret every proxy URL of this run carries; a request without it is refused. Random per run.
QByteArray streamingProxyToken();

struct StreamingUrl
{
    bool isEncryptedStream = false;
    QString url;
};

// The keys that a proxy URL carries, as the proxy reads them back.
struct StreamingUrlParts
{
    QString objectUrl;
    QByteArray nonce;
    QByteArray key;
    bool isV2 = false;
};

// "http://127.0.0.1:PORT/?apiurl=…&nonce=…&key=…[&cipher=v2]&token=…", the object URL percent-encoded
// whole so that it comes back unchanged, nonce and key in base64url.
QString buildStreamingProxyUrl(const StreamingUrlParts &parts);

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

// Whether the URL is one of this run's proxy URLs (the players then need the proxy running).
bool isStreamingProxyUrl(const QString &url);

// A proxy URL for logs and messages: the query, which holds the key and the token, is dropped.
QString redactStreamingUrl(const QString &url);

} // namespace halvane
