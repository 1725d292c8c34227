#pragma once

#include <QString>

#include <optional>

namespace halvane {

// The "Secure storage not available" notice of the sign-in page: shown while sensitive settings
// live in the preferences store ("useSecureStorage" false) and the user has not acknowledged it
// ("useSecureStoragePromptDisplayed" not true). Its one action is AppSettings::useInsecureMode().
bool secureStorageNoticeNeeded(std::optional<bool> useSecureStorage, std::optional<bool> promptDisplayed);

QString secureStorageNoticeTitle();
// Line breaks as "\n"; web and e-mail addresses in it are shown as links.
QString secureStorageNoticeBody();
QString secureStorageNoticeAction();

} // namespace halvane
