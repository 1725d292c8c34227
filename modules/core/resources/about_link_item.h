#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace halvane {

// One link of the about page or of an app-configuration menu.
struct AboutLinkItem
{
    std::optional<QString> label;
    // The address or route a tap opens.
    std::optional<QString> action;
    // Only the about page's built-in items have one; never written to JSON.
    std::function<void()> onTap;
    // The icon's name.
    std::optional<QString> icon;
};

// {"label", "action", "icon"} in that order; none gives null.
nlohmann::ordered_json aboutLinkToJson(const AboutLinkItem &item);

} // namespace halvane
