#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace halvane {

// A buffered S3 reply. Header names are lower-case.
struct S3Response
{
    int status = 0;
    QByteArray reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &lowerName) const;
    bool hasHeader(const QByteArray &lowerName) const;
    // For logs and error texts: status, reason and a bounded, redacted body.
    QString toString() const;
};

// A reply body made safe for a log line or an error text.
QString redactS3Body(const QByteArray &body);

// The standard reason phrase of a status ("Not Found" for 404); HTTP/2 replies carry none.
QByteArray httpReasonPhrase(int status);

} // namespace halvane
