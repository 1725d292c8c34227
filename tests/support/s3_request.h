#pragma once

#include "support/s3_access.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>

namespace halvane::test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct S3Reply
{
    long status = 0; // 0 when no HTTP answer came
    int curlCode = 0; // CURLE_OK when the transfer completed
    QString error; // libcurl's text when curlCode is not CURLE_OK
    HttpHeaders headers; // of the final answer, names as sent
    QByteArray body;

    bool ok() const { return curlCode == 0 && status >= 200 && status < 300; }
    QByteArray header(const QByteArray &name) const;
    // The <Code> of an S3 error document, empty when there is none.
    QString errorCode() const;
};

// One request to an S3 peer, signed with Signature V4 by libcurl, which makes it an
// independent reference for our own client. `target` is the encoded path and query
// ("/bucket/key?partNumber=1&uploadId=x"); libcurl does not sort the query, so write
// parameters in sorted order. The payload hash is the body's SHA-256 unless the
// headers carry x-amz-content-sha256. An empty access key sends the request unsigned.
S3Reply s3Request(const S3Access &access, const QByteArray &method, const QString &target,
    const QByteArray &body = {}, const HttpHeaders &headers = {},
    std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace halvane::test
