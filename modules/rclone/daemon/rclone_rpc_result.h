#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

// The decoded reply of one remote-control call.
struct RcloneRpcResult
{
    // The reply object; empty for an empty reply. An error reply's echo of the call's input is
    // dropped, because it may hold secrets.
    QJsonObject reply;
    // The reply's "error" text; absent when there is none.
    std::optional<QString> error;
};

} // namespace halvane
