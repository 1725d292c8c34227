#pragma once

#include <QString>

namespace halvane {

// Drops the query and fragment of every URL in a text: stream URLs carry the proxy token and key.
QString stripUrlQueries(const QString &text);

} // namespace halvane
