#pragma once

#include <QString>

#include <functional>

namespace halvane {

// The user agent: "Halvane/1.4.2 (Linux)", with "/lib" behind it in the library form handed to
// rclone. For an external S3 or rclone profile the "customUserAgent" setting, when set, is sent
// unchanged instead.
QString clientIdentityString(bool libraryForm = false);

// Whether the current profile is an external S3 or rclone profile; false without a profile.
bool isExternalProfile();
// The profiles feature answers isExternalProfile(); until it sets a query the answer is false.
void setExternalProfileQuery(std::function<bool()> query);

} // namespace halvane
