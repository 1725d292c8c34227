#include "core/resources/about_link_item.h"

namespace halvane {

namespace {

nlohmann::ordered_json optionalText(const std::optional<QString> &text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json aboutLinkToJson(const AboutLinkItem &item)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["label"] = optionalText(item.label);
    json["action"] = optionalText(item.action);
    json["icon"] = optionalText(item.icon);
    return json;
}

} // namespace halvane
