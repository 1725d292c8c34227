#pragma once

#include <QString>

namespace halvane {

// The one place that keeps secrets out of log lines and error texts: signatures and credentials
// of presigned URLs, authorization headers, and values of secret-looking keys in JSON, INI or
// query text ("password", "secret", "token", "key", "pass", ...). Safe to call on any text.
QString redactSecrets(const QString &text);

// A URL for display or logging: scheme, host and path only; the query (where presigned
// signatures live) and the fragment (where share keys live) are replaced by "…".
QString redactUrl(const QString &url);

// A share or app link for logging: as redactUrl, and the segment after "/s/" or "/link/" (a
// direct link's data is the address of its presigned listing, a hosted link's the share's id)
// becomes "<redacted>".
QString redactShareLink(const QString &link);

} // namespace halvane
