#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace halvane {

// ":name" placeholders and their values, in the order they are filled.
using TextParams = QList<std::pair<QString, QString>>;

// Every ":" + key of the text replaced by its value, entry by entry in order; "" for no text.
// Texts are used as written: nothing is translated.
QString fillTextParams(const std::optional<QString> &text, const TextParams &params = {});

} // namespace halvane
