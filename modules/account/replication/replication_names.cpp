/*
 * Derives the broker names of an account's exchange and of an installation's queue. The results
 * depend on the inputs alone, so a restarted process finds its queue under the same name.
 */
#include "account/replication/replication_names.h"

#include <QCryptographicHash>

#include <algorithm>
#include <vector>

namespace halvane {

// Example: the bytes 00 01 00 have one leading zero and the number 256, which is 7 * 36 + 4, so
// the text is "074".
QString base36Encode(const QByteArray &bytes)
{
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    qsizetype zeros = 0;
    while (zeros < bytes.size() && bytes.at(zeros) == 0)
        ++zeros;
    // Repeated division of the big-endian number by 36; digits come out least significant first.
    std::vector<int> digits;
    std::vector<unsigned char> number(bytes.begin() + zeros, bytes.end());
    while (!number.empty()) {
        int remainder = 0;
        std::vector<unsigned char> quotient;
        quotient.reserve(number.size());
        for (unsigned char byte : number) {
            // The remainder is at most 35, so value is at most 9215 and q at most 255, which fits
            // a byte.
            const int value = remainder * 256 + byte;
            const int q = value / 36;
            remainder = value % 36;
            // Leading zeros of the quotient are dropped, so the number shrinks until it is empty
            // and the outer loop ends.
            if (!quotient.empty() || q != 0)
                quotient.push_back(static_cast<unsigned char>(q));
        }
        digits.push_back(remainder);
        number.swap(quotient);
    }
    QString text(zeros, QLatin1Char('0'));
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        text.append(QLatin1Char(alphabet[*it]));
    return text;
}

QString replicationExchangeName(const QString &replicationName)
{
    return QString::fromLatin1(kReplicationNamePrefix) + replicationName;
}

QString replicationQueueName(const QString &installationId, const QString &exchangeName)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Another order or encoding of the two parts would give a name that no longer matches a queue
    // already on the broker.
    hash.addData(QByteArray::fromBase64(installationId.toLatin1()));
    hash.addData(exchangeName.toUtf8());
    return QString::fromLatin1(kReplicationNamePrefix) + base36Encode(hash.result());
}

} // namespace halvane
