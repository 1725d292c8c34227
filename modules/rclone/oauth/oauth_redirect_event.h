#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace halvane {

// What the redirect catcher passes on from the provider's redirect.
struct OAuthRedirectEvent
{
    QString code; // the query parameter "code"
    std::optional<QString> hostname; // the query parameter "hostname", where the provider sends one
};

} // namespace halvane

Q_DECLARE_METATYPE(halvane::OAuthRedirectEvent)
