/*
 * Shows two switches, one for generating thumbnails and one for uploading them, and saves each
 * change to the profile. A click updates the member, calls refresh() to redraw both rows, and then
 * saves the single changed option. The upload switch depends on the other one: refresh() gives it
 * a working handler only while generation is on.
 */
#include "settings/ui/thumbnail_settings_section.h"

#include "profiles/profile_options.h"
#include "settings/ui/settings_rows.h"

#include <QVBoxLayout>

namespace halvane {

ThumbnailSettingsSection::ThumbnailSettingsSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_saver(*context.controller, profile)
    , m_generate(thumbnailsGenerationEnabled(profile))
    , m_upload(thumbnailRemoteSaveOrDefault(profile))
    , m_generateRow(new SettingsSwitchRow(QStringLiteral("Generate thumbnails"), this))
    , m_uploadRow(new SettingsSwitchRow(QStringLiteral("Upload thumbnails"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Thumbnails"), this));
    layout->addWidget(m_generateRow);
    layout->addWidget(m_uploadRow);
    m_generateRow->setHandler([this](bool on) {
        m_generate = on;
        refresh();
        // Only the changed field goes into the ProfileChanges, so this switch does not write the
        // upload option.
        showFailure(m_context, this,
            m_saver.save(ProfileChanges().set(&StorageProfile::thumbnailsGenerationEnabled, on)));
    });
    // This first call also installs the upload row's handler, which the constructor does not set
    // itself.
    refresh();
}

void ThumbnailSettingsSection::refresh()
{
    m_generateRow->setChecked(m_generate);
    m_generateRow->setSubtitle(m_generate
            ? QStringLiteral("Generate thumbnails and store them locally. Makes subsequent "
                             "preview faster at the initial processing cost.")
            : QStringLiteral("Don't generate thumbnails."));
    m_uploadRow->setChecked(m_upload);
    m_uploadRow->setSubtitle(m_upload
            ? QStringLiteral("Store generated thumbnails remotely, so they don't need to be "
                             "generated on your other devices.")
            : QStringLiteral("Generated thumbnails will be only stored locally. Your other "
                             "devices won't be able to reuse thumbnails generated on this "
                             "device."));
    // With generation off the upload row gets an empty handler, while m_upload keeps its value.
    // Turning generation off and on again therefore brings back the earlier upload choice.
    if (!m_generate) {
        m_uploadRow->setHandler({});
        return;
    }
    m_uploadRow->setHandler([this](bool on) {
        m_upload = on;
        refresh();
        showFailure(
            m_context, this, m_saver.save(ProfileChanges().set(&StorageProfile::thumbnailRemoteSave, on)));
    });
}

} // namespace halvane
