#pragma once

#include "profiles/storage_profile.h"
#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

class SettingsActionRow;

// "Web" of a plain S3 profile: installing the web app's CORS rule on the bucket.
class WebAccessSettingsSection : public QWidget
{
    Q_OBJECT
public:
    WebAccessSettingsSection(
        const SettingsContext &context, const StorageProfile &profile, QWidget *parent = nullptr);

    void setUpCors();
    // "Custom share domain": the share links' host, where share links are built in.
    void editCustomShareDomain();

private:
    SettingsContext m_context;
    StorageProfile m_profile;
};

} // namespace halvane
