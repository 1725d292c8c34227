#pragma once

#include <QString>

namespace halvane::test {

// What a client needs to reach an S3 test peer: path-style addressing always.
struct S3Access
{
    QString endpoint; // http://127.0.0.1:PORT, no trailing slash
    QString accessKey;
    QString secretKey;
    QString region = QStringLiteral("us-east-1");

    // The same credentials through another front, such as a FaultProxy.
    S3Access withEndpoint(const QString &otherEndpoint) const
    {
        S3Access copy = *this;
        copy.endpoint = otherEndpoint;
        return copy;
    }
};

} // namespace halvane::test
