// Time of redactSecrets on URL-like lines of growing length: the time per character should stay
// flat (linear), never grow with the length.
#include "core/network/redaction.h"

#include <chrono>
#include <cstdio>

int main()
{
    for (const int repeats : { 1000, 8000, 64000 }) {
        QString line = QStringLiteral("GET https://h.example/");
        for (int i = 0; i < repeats; ++i)
            line += QStringLiteral("a://b:c/%26token%3D?x=&key=");
        const auto start = std::chrono::steady_clock::now();
        const QString out = halvane::redactSecrets(line);
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%lld chars: %.1f ms (%.1f ns/char)\n", static_cast<long long>(line.size()), ms,
            ms * 1e6 / double(line.size()));
        if (out.isEmpty())
            return 1;
    }
    return 0;
}
