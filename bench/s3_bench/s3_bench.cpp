// Measures the S3 client by hand against any endpoint:
//   s3_bench --endpoint URL --access-key K --secret-key S [--region R] --bucket B COMMAND
// COMMAND: put FILE KEY | get KEY FILE | list PREFIX | delete KEY | sign N | parse
// put takes --multipart [--part-size BYTES] [--parts-in-flight N] for a multipart upload.
// The last line is the rate (MB/s or requests/s). Exits non-zero on failure.
#include "common/s3_bench_target.h"
#include "core/network/http_client.h"
#include "s3/multipart/multipart_file_upload.h"
#include "s3/requests/s3_client.h"
#include "s3/replies/s3_listing.h"
#include "s3/requests/s3_requester.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <exception>
#include <memory>

using namespace halvane;

namespace {

// Returns 2 so that a caller can write return usage(), which keeps a wrong command line apart from
// the 1 of a failed operation.
int usage()
{
    std::fprintf(stderr,
        "usage: s3_bench --endpoint URL --access-key K --secret-key S [--region R] --bucket B "
        "(put FILE KEY | get KEY FILE | list PREFIX | delete KEY | sign N | parse)\n"
        "  put: --multipart [--part-size BYTES] [--parts-in-flight N]\n");
    return 2;
}

// Prints the amount per second with two decimals: 50 MB in 2000000000 ns prints as 25.00 MB/s.
void printRate(double amount, const char *unit, qint64 nanoseconds)
{
    // The floor of one nanosecond keeps the division finite when the timer reads zero.
    const double seconds = std::max(double(nanoseconds) / 1e9, 1e-9);
    std::printf("%.2f %s\n", amount / seconds, unit);
}

// Builds a listing reply in memory, so that parsing is measured without a network. KeyCount is
// fixed text, so it agrees with the entries only for 1000 keys, the number main passes.
QByteArray listingPage(int keys)
{
    QByteArray xml
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult "
          "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
          "<Name>bench</Name><Prefix>photos/</Prefix><KeyCount>1000</KeyCount><MaxKeys>1000</MaxKeys>"
          "<Delimiter>/</Delimiter><IsTruncated>true</IsTruncated><NextContinuationToken>1ueGcxLPRx1Tr/"
          "XYExHnhbYLgveDs2J/wm36Hy4vbOwM=</NextContinuationToken>";
    // Starting at 100000 keeps names and sizes at one width: key 0 is IMG_100000.jpg with size
    // 1000000, key 999 is IMG_100999.jpg with size 1000999. The quotes around each ETag are
    // entities, so the parser has unescaping to do as well.
    for (int i = 0; i < keys; ++i) {
        xml += "<Contents><Key>photos/2024/IMG_" + QByteArray::number(100000 + i)
            + ".jpg</Key>"
              "<LastModified>2024-03-01T12:34:56.000Z</"
              "LastModified><ETag>&quot;d41d8cd98f00b204e9800998ecf8427e&quot;</ETag>"
              "<Size>"
            + QByteArray::number(1000000 + i)
            + "</Size><Owner><ID>owner</ID><DisplayName>me</DisplayName></Owner>"
              "<StorageClass>STANDARD</StorageClass></Contents>";
    }
    xml += "<CommonPrefixes><Prefix>photos/2024/</Prefix></CommonPrefixes></ListBucketResult>";
    return xml;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bench::S3BenchTarget s3;
    QStringList command;
    bool multipart = false;
    qint64 partSize = 10 * 1024 * 1024;
    int partsInFlight = 4;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option given last has no value to read, so it falls through to the command words. For
        // put that makes four words instead of three, which ends in the usage text.
        const bool hasValue = i + 1 < args.size();
        if (s3.take(args, i))
            continue;
        if (a == u"--multipart")
            multipart = true;
        else if (a == u"--part-size" && hasValue)
            partSize = args[++i].toLongLong();
        else if (a == u"--parts-in-flight" && hasValue)
            partsInFlight = args[++i].toInt();
        else
            command.append(a);
    }
    if (command.isEmpty())
        return usage();

    try {
        QElapsedTimer timer;
        // Handled ahead of the endpoint checks because it sends nothing, so it needs neither
        // endpoint nor bucket.
        if (command[0] == u"parse") {
            const QByteArray page = listingPage(1000);
            constexpr int rounds = 200;
            timer.start();
            // The parsed objects are summed so the printout shows what the parser found: 200
            // rounds of 1000 keys give 200000, divided by the rounds 1000 a page.
            qsizetype objects = 0;
            for (int i = 0; i < rounds; ++i)
                objects += parseListObjectsPage(page).objects.size();
            const qint64 ns = timer.nsecsElapsed();
            std::printf("parsed %d pages of %lld keys, %.3f ms a page\n", rounds,
                static_cast<long long>(objects / rounds), double(ns) / rounds / 1e6);
            printRate(rounds, "pages/s", ns);
            return 0;
        }

        const QUrl url(s3.endpoint);
        // An endpoint without a scheme, such as localhost:9000, is read as scheme and path. Its
        // host is then empty and it is refused here.
        if (!url.isValid() || url.host().isEmpty() || s3.bucket.isEmpty())
            return usage();
        S3ConnectionSettings settings;
        settings.host = url.host();
        settings.useSsl = url.scheme() == u"https";
        settings.port = url.port(settings.useSsl ? 443 : 80);
        settings.accessKey = s3.accessKey;
        settings.secretKey = s3.secretKey;
        settings.region = s3.region;
        // Path style puts the bucket in the URL path instead of the host name, so an endpoint
        // given as localhost or an IP address needs no DNS name for each bucket.
        settings.forcePathStyle = true;
        const S3Client client(settings);

        if (command[0] == u"put" && command.size() == 3) {
            QFile file(command[1]);
            // Opening comes before the timer starts, so it is not part of the rate. For a
            // multipart upload it serves only to report an unreadable file early.
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot open " + command[1].toStdString());
            timer.start();
            if (multipart) {
                // toLongLong and toInt give 0 for text that is not a number, so this also catches
                // mistyped values, not just zero and negative ones.
                if (partSize < 1 || partsInFlight < 1)
                    return usage();
                MultipartFileUploadOptions options;
                options.partSize = partSize;
                options.partsInFlight = partsInFlight;
                // The multipart upload is given the path rather than this handle, so the handle is
                // not needed any longer.
                file.close();
                uploadFileMultipart(client, s3.bucket, command[2], command[1], options);
            } else {
                client.putObject(s3.bucket, command[2], file, file.size());
            }
            // The size is asked of the path, since the multipart branch has closed the file. MB
            // here means 1000000 bytes.
            printRate(double(QFileInfo(command[1]).size()) / 1e6, "MB/s", timer.nsecsElapsed());
        } else if (command[0] == u"get" && command.size() == 3) {
            QFile file(command[2]);
            // Truncate drops the content of an existing file, so a shorter object leaves no old
            // bytes behind its end.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write " + command[2].toStdString());
            timer.start();
            const qint64 bytes = client.downloadObject(s3.bucket, command[1], file);
            printRate(double(bytes) / 1e6, "MB/s", timer.nsecsElapsed());
        } else if (command[0] == u"list" && command.size() == 2) {
            timer.start();
            std::optional<QString> token;
            int requests = 0;
            // Follows the continuation token from page to page; the first request has none. With
            // 1000 keys a page, 2500 keys take three requests. The rate counts requests, not keys,
            // and the time includes printing the keys.
            for (;;) {
                const S3ListObjectsPage page = client.listObjectsV2(s3.bucket, command[1], token, std::nullopt);
                ++requests;
                for (const S3ObjectInfo &object : page.objects)
                    std::printf("%s\n", object.key.value_or(QString()).toUtf8().constData());
                // A truncated page without a token must end the loop too: an empty token would ask
                // for the first page again, without end.
                if (!page.isTruncated || !page.nextContinuationToken)
                    break;
                token = page.nextContinuationToken;
            }
            printRate(requests, "requests/s", timer.nsecsElapsed());
        } else if (command[0] == u"delete" && command.size() == 2) {
            timer.start();
            client.deleteObject(s3.bucket, command[1]);
            printRate(1, "requests/s", timer.nsecsElapsed());
        } else if (command[0] == u"sign" && command.size() == 2) {
            bool ok = false;
            const int n = command[1].toInt(&ok);
            // ok is false for text that is not a number and for one too large for an int; zero is
            // refused as well.
            if (!ok || n < 1)
                return usage();
            S3RequestTarget target;
            target.bucket = s3.bucket;
            target.key = QStringLiteral("bench/object.bin");
            // These two parameters give the request the shape of an S3 part upload, so the
            // signature has a query to cover.
            target.query = { { QStringLiteral("partNumber"), QStringLiteral("1") },
                { QStringLiteral("uploadId"), QStringLiteral("abc") } };
            timer.start();
            // Just the signing is repeated and its result dropped. The endpoint and bucket are
            // still required, as the checks above have already run.
            for (int i = 0; i < n; ++i)
                client.requester().signS3Request(target, {});
            printRate(n, "signatures/s", timer.nsecsElapsed());
        } else {
            return usage();
        }
    } catch (const std::exception &error) {
        // Failed requests and files that cannot be opened arrive here as exceptions, and the text
        // goes to stderr, apart from the rates on stdout.
        std::fprintf(stderr, "s3_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
