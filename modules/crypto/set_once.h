#pragma once

#include "crypto/crypto_error.h"

#include <optional>
#include <utility>

namespace halvane {

// A field that is set exactly once: a second set, or a read before the first, is an error that
// names the field.
template <typename T> class SetOnce
{
public:
    explicit SetOnce(const char *name)
        : m_name(name)
    { }

    void set(T value)
    {
        if (m_value)
            throw CryptoError(CryptoError::Kind::State,
                QStringLiteral("Field '%1' has already been initialized.").arg(QLatin1String(m_name)));
        m_value = std::move(value);
    }

    const T &get() const
    {
        if (!m_value)
            throw CryptoError(CryptoError::Kind::State,
                QStringLiteral("Field '%1' has not been initialized.").arg(QLatin1String(m_name)));
        return *m_value;
    }

    bool isSet() const { return m_value.has_value(); }

private:
    const char *m_name;
    std::optional<T> m_value;
};

} // namespace halvane
