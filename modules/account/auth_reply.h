#pragma once

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace halvane {

// A reply of the hosted service is read only within these bounds: a hostile or broken server
// must not exhaust memory (a 200 MB token) or the stack (values nested 100,000 deep, whose
// copies recurse).
inline constexpr qsizetype kMaxAuthReplyBytes = 4 * 1024 * 1024;
inline constexpr int kMaxAuthReplyDepth = 32;
// The longest error text of a reply that is shown to the user.
inline constexpr qsizetype kMaxAuthErrorTextLength = 300;

// Whether no array or object in the JSON text lies deeper than maxDepth (strings are skipped,
// so brackets in them do not count). One pass over the bytes, no values built.
bool jsonNestingWithin(QByteArrayView raw, int maxDepth = kMaxAuthReplyDepth);

// The JSON value of a reply; none when it is not JSON or nested deeper than maxDepth.
std::optional<nlohmann::json> parseAuthReply(QByteArrayView raw, int maxDepth = kMaxAuthReplyDepth);

// A text of the reply for the user: at most kMaxAuthErrorTextLength characters, "…" when cut.
QString boundedErrorText(const QString &text);

} // namespace halvane
