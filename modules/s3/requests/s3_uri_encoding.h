#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace halvane {

// One query parameter; a parameter without a value is written as the bare name.
using S3QueryItem = QPair<QString, std::optional<QString>>;
using S3Query = QList<S3QueryItem>;

// Unreserved characters and those in alsoKeep stay, everything else is %XX.
QByteArray percentEncode(const QByteArray &utf8, QByteArrayView alsoKeep);
// A URI path segment: unreserved characters, sub-delimiters, ":" and "@" stay.
QByteArray encodePathSegment(const QString &segment);
// A key as a path: each "/"-separated segment encoded, the separators kept.
QByteArray encodeKeyPath(const QString &key);
// A query component: unreserved characters stay, a space becomes "+".
QByteArray encodeQueryComponent(const QString &value);
// Signature V4's encoding: unreserved characters stay, everything else (a space too) is %XX.
QByteArray sigV4Encode(const QByteArray &utf8);
// JavaScript's encodeURIComponent: also keeps "!", "*", "'", "(" and ")".
QByteArray encodeUriComponent(const QString &value);
// A copy source ("bucket/key"): each "/"-separated part encoded as a URI component.
QByteArray encodeCopySource(const QString &source);

// "name=value&name" in order, with names kept as given and values encoded.
QByteArray encodeQuery(const S3Query &query);
// Splits a query text into decoded name/value pairs ("+" read as a space).
QList<QPair<QByteArray, QByteArray>> decodeQuery(const QByteArray &queryText);
QByteArray percentDecode(const QByteArray &text, bool plusIsSpace);

} // namespace halvane
