#pragma once

#include <QString>
#include <QStringList>

namespace halvane::bench {

// The S3 endpoint, credentials and bucket that the measuring tools take from their command line.
struct S3BenchTarget
{
    QString endpoint;
    QString accessKey;
    QString secretKey;
    QString region = QStringLiteral("us-east-1");
    QString bucket;

    // Takes args[i] (and its value, advancing i) when it is one of --endpoint, --access-key,
    // --secret-key, --region or --bucket with a value after it.
    bool take(const QStringList &args, qsizetype &i)
    {
        if (i + 1 >= args.size())
            return false;
        const QString &flag = args[i];
        QString *field = flag == u"--endpoint" ? &endpoint
            : flag == u"--access-key"          ? &accessKey
            : flag == u"--secret-key"          ? &secretKey
            : flag == u"--region"              ? &region
            : flag == u"--bucket"              ? &bucket
                                               : nullptr;
        if (!field)
            return false;
        *field = args[++i];
        return true;
    }
};

} // namespace halvane::bench
