// The auth reply reader on any bytes: never a crash, deep nesting refused, no session with an
// expiry out of range.
#include "account/auth_reply.h"
#include "account/auth_session.h"

#include <cstdint>

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView raw(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto reply = parseAuthReply(raw);
    if (reply && !jsonNestingWithin(raw))
        __builtin_trap();
    if (reply && reply->is_object()) {
        try {
            const AuthSession session = AuthSession::fromTokenReply(*reply, 1767225600);
            if (session.expiresAt() < 0 || session.expiresAt() > 30'000'000'000LL)
                __builtin_trap();
            (void)AuthSession::fromJsonText(session.toJsonText());
        } catch (const AuthSessionError &) { }
    }
    (void)decodeJwtPayload(QString::fromLatin1(raw));
    return 0;
}
