#include "account/auth_reply.h"

namespace halvane {

bool jsonNestingWithin(QByteArrayView raw, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : raw) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

std::optional<nlohmann::json> parseAuthReply(QByteArrayView raw, int maxDepth)
{
    if (raw.size() > kMaxAuthReplyBytes || !jsonNestingWithin(raw, maxDepth))
        return std::nullopt;
    nlohmann::json reply = nlohmann::json::parse(raw.begin(), raw.end(), nullptr, false);
    if (reply.is_discarded())
        return std::nullopt;
    return reply;
}

QString boundedErrorText(const QString &text)
{
    if (text.size() <= kMaxAuthErrorTextLength)
        return text;
    return text.left(kMaxAuthErrorTextLength) + QStringLiteral("…");
}

} // namespace halvane
