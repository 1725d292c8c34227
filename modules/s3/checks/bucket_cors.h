#pragma once

#include "profiles/storage_profile.h"
#include "s3/checks/connection_check_ui.h"
#include "s3/requests/s3_client.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

namespace halvane {

// Deployment values: the origin of the web app that reads buckets from a browser, and the
// origin of the CORS proxy that sets a bucket up when the browser itself is refused.
inline constexpr char kWebAppOrigin[] = "https://web.halvane.app";
inline constexpr char kCorsProxyOrigin[] = "https://halvane.app";

// The CORS rule the system installs, as the fixed text that is sent (and hashed for
// Content-MD5) when the bucket has no rules of its own.
QByteArray corsRuleXml(const QString &webAppOrigin = QString::fromLatin1(kWebAppOrigin));

// An existing CORS configuration with our rule added after its rules; an earlier rule of ours
// (ID "Halvane") is replaced. Throws S3XmlParseError for a configuration that does not parse.
QByteArray mergeCorsConfiguration(
    const QByteArray &existingXml, const QString &webAppOrigin = QString::fromLatin1(kWebAppOrigin));

// Installs the rule on the bucket, keeping the rules it has. Blocks; throws the client's errors.
// A bucket whose rules cannot be read is left as it is (the read's error is thrown).
void setUpBucketCors(const S3Client &client, const QString &bucket,
    const QString &webAppOrigin = QString::fromLatin1(kWebAppOrigin));

// A rule of our own beside the bucket's: its ID, the origin it admits and the methods it allows.
// The share links ask only for what a browser needs to read the shared objects.
struct CorsRuleSpec
{
    QString id;
    QString origin;
    QStringList methods;
};
QByteArray mergeCorsConfiguration(const QByteArray &existingXml, const CorsRuleSpec &rule);
// Merges the rule into the bucket's rules (a rule with the same ID is replaced). Blocks.
void setUpBucketCors(const S3Client &client, const QString &bucket, const CorsRuleSpec &rule);

// The prefix that sends a request through the CORS proxy.
QString corsProxyPrefix(const QString &proxyOrigin = QString::fromLatin1(kCorsProxyOrigin));

// The "Set up CORS" action of the connect hint: the set-up through the CORS proxy, with the
// overlay and the result bars. Call it on the UI thread. Failures other than the S3 client's
// propagate.
QFuture<void> setUpCorsFromConnectHint(const StorageProfile &profile, const ConnectionCheckUi &ui,
    const QString &proxyPrefix = corsProxyPrefix());

} // namespace halvane
