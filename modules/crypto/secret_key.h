#pragma once

#include <QByteArrayView>

namespace halvane {

// libsodium's protected copy of a key: guarded pages, read-only after creation, wiped on free.
class SecretKey
{
public:
    explicit SecretKey(QByteArrayView key);
    ~SecretKey();
    SecretKey(const SecretKey &) = delete;
    SecretKey &operator=(const SecretKey &) = delete;

    const unsigned char *data() const { return m_data; }
    qsizetype size() const { return m_size; }

private:
    unsigned char *m_data = nullptr;
    qsizetype m_size = 0;
};

} // namespace halvane
