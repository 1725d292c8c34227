/*
 * Orders names by looking for the first character at which they differ. When that spot lies in a
 * number on both sides, the two whole numbers decide; otherwise the longer number or the single
 * characters do. The first entry point lower-cases both names and passes them to the second, which
 * compares its input as given. Numbers stay digit strings throughout, so a very long one cannot
 * overflow.
 */
#include "s3/replies/entry_name_order.h"

namespace halvane {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype digitRunEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

} // namespace

int compareEntryNames(const QString &left, const QString &right)
{
    return compareLowerEntryNames(left.toLower(), right.toLower());
}

int compareLowerEntryNames(QStringView a, QStringView b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() || i == b.size())
        return i == a.size() ? (i == b.size() ? 0 : -1) : 1;

    // The digit run both texts share up to the difference.
    qsizetype runStart = i;
    // Everything before the difference is equal, so one start serves both texts: "img12" and
    // "img15" differ at index 4, back up to 3 and compare as 12 and 15.
    while (runStart > 0 && isDigit(a[runStart - 1]))
        --runStart;

    const bool digitA = isDigit(a[i]);
    const bool digitB = isDigit(b[i]);
    if (digitA && digitB) {
        const QStringView runA = a.sliced(runStart, digitRunEnd(a, i) - runStart);
        const QStringView runB = b.sliced(runStart, digitRunEnd(b, i) - runStart);
        qsizetype zerosA = 0;
        // Stops before the last digit, so a run of zeros keeps "0" as its value.
        while (zerosA < runA.size() - 1 && runA[zerosA] == QLatin1Char('0'))
            ++zerosA;
        qsizetype zerosB = 0;
        while (zerosB < runB.size() - 1 && runB[zerosB] == QLatin1Char('0'))
            ++zerosB;
        const QStringView valueA = runA.sliced(zerosA);
        const QStringView valueB = runB.sliced(zerosB);
        if (valueA.size() != valueB.size())
            return valueA.size() < valueB.size() ? -1 : 1;
        const int byDigits = valueA.compare(valueB);
        if (byDigits != 0)
            return byDigits < 0 ? -1 : 1;
        return zerosA < zerosB ? -1 : (zerosA > zerosB ? 1 : 0);
    }
    // One number goes on where the other has ended, so "a12" sorts after "a1b".
    if ((digitA || digitB) && runStart < i)
        return digitA ? 1 : -1;
    return a[i] < b[i] ? -1 : 1;
}

} // namespace halvane
