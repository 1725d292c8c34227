/*
 * Turns the record of an unfinished upload into JSON and back, and decides whether a new run may
 * continue it. toJson and fromJson must agree on field names and types, because fromJson refuses
 * the whole record over one bad required field instead of returning part of it. continues then
 * compares the source and the headers of a record that was read.
 */
#include "s3/multipart/upload_state.h"

#include <QJsonArray>

#include <algorithm>

namespace halvane {

namespace {

// Raise it when the layout changes in a way older readers would misread; fromJson accepts this one
// value.
constexpr int kVersion = 1;

// Lowercases names, trims values and sorts the pairs, so "Content-Type: text/plain " equals
// "content-type: text/plain" at any position. Values keep their case, and repeated headers stay,
// so their number matters.
QList<QPair<QByteArray, QByteArray>> normalised(const HttpHeaders &headers)
{
    QList<QPair<QByteArray, QByteArray>> out;
    out.reserve(headers.size());
    for (const auto &[name, value] : headers)
        out.append({ name.toLower(), value.trimmed() });
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<qint64> integerField(const QJsonObject &json, const QString &name)
{
    const QJsonValue value = json.value(name);
    if (!value.isDouble())
        return std::nullopt;
    // A fraction such as 2.5 gives 0 here, which the checks on version, part size and part number
    // refuse.
    return value.toInteger();
}

std::optional<QString> textField(const QJsonObject &json, const QString &name)
{
    const QJsonValue value = json.value(name);
    // An empty string counts as present, which is why fromJson tests uploadId for emptiness as
    // well.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

bool sameObjectHeaders(const HttpHeaders &a, const HttpHeaders &b)
{
    return normalised(a) == normalised(b);
}

bool UploadState::continues(const HttpHeaders &otherHeaders, const MultipartSource &otherSource) const
{
    return source == otherSource && sameObjectHeaders(headers, otherHeaders);
}

QJsonObject UploadState::toJson() const
{
    QJsonArray headerList;
    // Pairs in an array rather than an object, which keeps the order and repeated names.
    for (const auto &[name, value] : headers)
        headerList.append(QJsonArray { QString::fromUtf8(name), QString::fromUtf8(value) });
    QJsonArray partList;
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
        partList.append(QJsonObject {
            { QStringLiteral("partNumber"), it.key() },
            { QStringLiteral("etag"), it->etag },
            { QStringLiteral("size"), it->size },
        });
    return QJsonObject {
        { QStringLiteral("version"), kVersion },
        { QStringLiteral("service"), service },
        { QStringLiteral("bucket"), bucket },
        { QStringLiteral("key"), key },
        { QStringLiteral("uploadId"), uploadId },
        { QStringLiteral("sourceSize"), source.size },
        { QStringLiteral("sourceMtimeMs"), source.mtimeMs },
        { QStringLiteral("partSize"), source.partSize },
        { QStringLiteral("headers"), headerList },
        { QStringLiteral("parts"), partList },
        { QStringLiteral("createdMs"), createdMs },
    };
}

std::optional<UploadState> UploadState::fromJson(const QJsonObject &json)
{
    // An absent version compares unequal too, so it is refused like a wrong one.
    if (integerField(json, QStringLiteral("version")) != kVersion)
        return std::nullopt;
    UploadState state;
    const auto service = textField(json, QStringLiteral("service"));
    const auto bucket = textField(json, QStringLiteral("bucket"));
    const auto key = textField(json, QStringLiteral("key"));
    const auto uploadId = textField(json, QStringLiteral("uploadId"));
    const auto size = integerField(json, QStringLiteral("sourceSize"));
    const auto mtime = integerField(json, QStringLiteral("sourceMtimeMs"));
    const auto partSize = integerField(json, QStringLiteral("partSize"));
    if (!service || !bucket || !key || !uploadId || uploadId->isEmpty() || !size || !mtime || !partSize
        || *partSize <= 0)
        return std::nullopt;
    state.service = *service;
    state.bucket = *bucket;
    state.key = *key;
    state.uploadId = *uploadId;
    // Positional: the order must follow the members of MultipartSource, as all three have the same
    // type and a swap would compile.
    state.source = { *size, *mtime, *partSize };
    // The one optional field: without it the record still reads, with 0 as its time.
    state.createdMs = integerField(json, QStringLiteral("createdMs")).value_or(0);

    const QJsonValue headers = json.value(QStringLiteral("headers"));
    if (!headers.isArray())
        return std::nullopt;
    for (const QJsonValue &entry : headers.toArray()) {
        const QJsonArray pair = entry.toArray();
        // Expects entries like ["content-type", "text/plain"]. An entry that is no array converts
        // to an empty one and fails on its size.
        if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
            return std::nullopt;
        state.headers.append({ pair[0].toString().toUtf8(), pair[1].toString().toUtf8() });
    }
    const QJsonValue parts = json.value(QStringLiteral("parts"));
    if (!parts.isArray())
        return std::nullopt;
    for (const QJsonValue &entry : parts.toArray()) {
        const QJsonObject part = entry.toObject();
        const auto number = integerField(part, QStringLiteral("partNumber"));
        const auto etag = textField(part, QStringLiteral("etag"));
        const auto partBytes = integerField(part, QStringLiteral("size"));
        // S3 numbers parts from 1 to 10000, and the range check also makes the cast to int below
        // lossless. An entry that is no object has no fields and is refused here.
        if (!number || *number < 1 || *number > 10000 || !etag || !partBytes || *partBytes < 0)
            return std::nullopt;
        // If a number occurs twice, the later entry wins.
        state.parts.insert(int(*number), { *etag, *partBytes });
    }
    return state;
}

} // namespace halvane
