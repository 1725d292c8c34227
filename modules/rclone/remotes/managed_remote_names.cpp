#include "rclone/remotes/managed_remote_names.h"

#include "profiles/profile_identity.h"

#include <algorithm>
#include <vector>

namespace halvane {

namespace {

bool isRemoteNameChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'
        || c == u'-' || c == u'.' || c == u' ';
}

// The display name as rclone takes it in a remote name.
QString remoteNameSafe(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (!isRemoteNameChar(c))
            c = u'_';
    }
    // Spaces at the end would be refused; the prefix keeps the start valid.
    while (out.endsWith(u' '))
        out.chop(1);
    return out;
}

} // namespace

QString encodeBase62(QByteArrayView bytes)
{
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    qsizetype zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;
    // Little-endian base-62 digits of the number after the leading zero bytes.
    std::vector<int> digits;
    for (qsizetype i = zeros; i < bytes.size(); ++i) {
        int carry = static_cast<unsigned char>(bytes[i]);
        for (int &digit : digits) {
            carry += digit * 256;
            digit = carry % 62;
            carry /= 62;
        }
        while (carry > 0) {
            digits.push_back(carry % 62);
            carry /= 62;
        }
    }
    QString out(zeros, u'0');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        out.append(QLatin1Char(alphabet[*it]));
    return out;
}

bool isValidRcloneRemoteName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'-') || name.startsWith(u' ') || name.endsWith(u' '))
        return false;
    return std::all_of(name.begin(), name.end(), isRemoteNameChar);
}

ManagedRemoteNames managedRemoteNames(const StorageProfile &profile)
{
    ManagedRemoteNames names;
    names.storage = QStringLiteral("halvane_auto_") + encodeBase62(remoteIdBytes(profile));
    const QString display = remoteNameSafe(profileDisplayName(profile));
    names.plainView = QStringLiteral("halvane_") + display;
    names.encryptedView = QStringLiteral("halvane_enc_") + display;
    return names;
}

} // namespace halvane
