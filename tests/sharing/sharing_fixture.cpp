/*
 * Helpers for the sharing tests: they build profiles for a test bucket and get second opinions
 * from outside programs. Key wrapping is checked against a Python library and links are fetched
 * with curl, so the results do not depend on the code under test.
 */
#include "sharing/sharing_fixture.h"

#include "profiles/endpoint_parser.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace halvane::test {

StorageProfile sharingS3Profile(
    const S3Access &access, const QString &bucket, const QByteArray &keyMaterial, bool v2)
{
    StorageProfile profile(bucket, access.accessKey, access.secretKey, access.endpoint);
    profile.region = access.region;
    // Runs after the endpoint is set, since it fills further profile fields from it.
    profile = parseEndpointIntoProfile(profile);
    // Without key material the encryption fields stay unset and v2 has no effect.
    if (!keyMaterial.isEmpty()) {
        profile.encryptionKey = QStringLiteral("c2hhcmluZy10ZXN0");
        profile.rcloneDerivedKey = keyMaterial;
        profile.filepathEncryptionEnabled = true;
        profile.v2CipherEnabled = v2;
    }
    return profile;
}

namespace {

QByteArray python(const QString &code, const QStringList &args)
{
    const ProcessResult result
        = runProcess(QStringLiteral("/usr/bin/python3"), QStringList { QStringLiteral("-c"), code } + args);
    // A non-fatal check: the test is marked failed with Python's error text, but the call still
    // returns.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QByteArray::fromHex(result.out.trimmed());
}

} // namespace

QByteArray pythonKeyWrap(const QByteArray &key, const QByteArray &kek)
{
    // The library takes the wrapping key first, so kek is passed ahead of key, the reverse of this
    // function's parameters.
    return python(
        QStringLiteral("import sys\nfrom cryptography.hazmat.primitives.keywrap import aes_key_wrap\n"
                       "print(aes_key_wrap(bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2])).hex())"),
        { QString::fromLatin1(kek.toHex()), QString::fromLatin1(key.toHex()) });
}

QByteArray pythonKeyUnwrap(const QByteArray &wrapped, const QByteArray &kek)
{
    // A failed integrity check prints a blank line and exits with 0, so it comes back as an empty
    // array and not as a test failure.
    return python(
        QStringLiteral(
            "import sys\nfrom cryptography.hazmat.primitives.keywrap import aes_key_unwrap, InvalidUnwrap\n"
            "try:\n    print(aes_key_unwrap(bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2])).hex())\n"
            "except InvalidUnwrap:\n    print('')"),
        { QString::fromLatin1(kek.toHex()), QString::fromLatin1(wrapped.toHex()) });
}

CurlReply curlGet(const QString &url, const QStringList &headers)
{
    const QString dir = makeTempDir(QStringLiteral("curl"));
    // Body and headers go to files, which leaves the status code alone on standard output.
    QStringList args { QStringLiteral("-sS"), QStringLiteral("-o"), dir + QStringLiteral("/body"),
        QStringLiteral("-D"), dir + QStringLiteral("/head"), QStringLiteral("-w"),
        QStringLiteral("%{http_code}") };
    for (const auto &header : headers)
        args << QStringLiteral("-H") << header;
    args << url;
    const ProcessResult result = runProcess(QStringLiteral("curl"), args);
    CurlReply reply;
    reply.status = result.out.trimmed().toInt();
    reply.body = readFile(dir + QStringLiteral("/body"));
    reply.headers = readFile(dir + QStringLiteral("/head"));
    return reply;
}

} // namespace halvane::test
