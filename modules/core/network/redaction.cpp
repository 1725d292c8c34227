#include "core/network/redaction.h"

#include <QRegularExpression>

namespace halvane {

namespace {

const QString kMask = QStringLiteral("***");

// Names whose values are secrets, in query strings, JSON, INI and "name: value" text.
const QString kSecretName = QStringLiteral(
    "(?:[A-Za-z0-9_-]*(?:password|passwd|secret|token|credential|signature|obscure)[A-Za-z0-9_-]*"
    "|pass|pass2|pin|appLockPin|authorization|x-amz-signature|x-amz-credential|x-amz-security-token"
    "|awsaccesskeyid|access_key_id|accesskey|accesskeyid|access_key|secretkey|encryptionkey"
    "|encryption_key|sharekey|share_key|contentkey|content_key|api_key|apikey|auth_session_key|key2)");

} // namespace

QString redactSecrets(const QString &text)
{
    if (text.isEmpty())
        return text;
    static const QRegularExpression jsonPair(
        QStringLiteral("(\"%1\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\"").arg(kSecretName),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression queryPair(
        QStringLiteral("([?&;]%1=)[^&#\\s\"']*").arg(kSecretName), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression linePair(
        QStringLiteral("(^|[\\s,{])(%1\\s*[:=]\\s*)(?!\\*\\*\\*)[^\\s,}\"']+").arg(kSecretName),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression sigV4(QStringLiteral("(Credential|Signature)=[^,\\s&\"]+"));
    static const QRegularExpression bearer(QStringLiteral("\\b(Bearer|AWS4-HMAC-SHA256|Basic)\\s+[^\\s,\"]+"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression linkFragment(
        QStringLiteral("(https?://[^\\s#\"']*/(?:link|s)/[^\\s#\"']*)#[^\\s\"']+"));

    QString out = text;
    out.replace(jsonPair, QStringLiteral("\\1\"") + kMask + QStringLiteral("\""));
    out.replace(queryPair, QStringLiteral("\\1") + kMask);
    out.replace(sigV4, QStringLiteral("\\1=") + kMask);
    out.replace(bearer, QStringLiteral("\\1 ") + kMask);
    out.replace(linePair, QStringLiteral("\\1\\2") + kMask);
    out.replace(linkFragment, QStringLiteral("\\1#") + kMask);
    return out;
}

QString redactUrl(const QString &url)
{
    const qsizetype cut = url.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut < 0)
        return url;
    return url.left(cut) + QStringLiteral("…");
}

} // namespace halvane
