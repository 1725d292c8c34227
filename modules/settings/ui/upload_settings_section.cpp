/*
 * Builds the upload options and connects their rows to an UploadSettingsState, which holds the
 * values and does the saving. A row's handler calls the state, the state emits changed(), and
 * refresh() copies the state back into the rows. Switches and buttons save at once, while sliders
 * go through the state's delayed save, which hideEvent() flushes.
 */
#include "settings/ui/upload_settings_section.h"

#include "settings/ui/settings_rows.h"
#include "settings/upload_settings.h"

#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace halvane {

namespace {

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    return button;
}

} // namespace

// The numbers of each slider row divide evenly: (15 - 1) / 14 is 1, (100 - 5) / 19 is 5 and (510 -
// 10) / 25 is 20. The default threshold of 210 MB fits such a step, as 210 is 10 + 10 * 20; check
// this when changing a range.
UploadSettingsSection::UploadSettingsSection(
    const SettingsContext &context, const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_state(new UploadSettingsState(
          *context.controller, profile, feedbackFor(context, this), *context.clock, this))
    , m_headSkip(new SettingsSwitchRow(QStringLiteral("Skip same file upload"), this))
    , m_transfers(new SettingsSliderRow(QStringLiteral("Upload transfers"), 1, 15, 14, this))
    , m_multipart(new SettingsSwitchRow(QStringLiteral("Multipart upload"), this))
    , m_sliders { new SettingsSliderRow(QStringLiteral("Concurrent part uploads"), 1, 15, 14, this),
        new SettingsSliderRow(QStringLiteral("Part size (MB)"), 5, 100, 19, this),
        new SettingsSliderRow(QStringLiteral("Start threshold (MB)"), 10, 510, 25, this) }
    , m_crossDevice(new SettingsSwitchRow(QStringLiteral("Sync file updates"), this))
{
    // Set before the handlers are installed, so the first toggle of the sync switch already finds
    // the hook.
    m_state->setReplicationHook(context.setReplication);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(QStringLiteral("Upload"), this));
    layout->addWidget(m_headSkip);
    layout->addWidget(new SettingsDivider(this));
    auto *transfersHelp = new QLabel(
        QStringLiteral("Number of concurrent file uploads. Applies for each upload separately."), this);
    transfersHelp->setWordWrap(true);
    transfersHelp->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(m_transfers);
    layout->addWidget(transfersHelp);
    QPushButton *transfersDefault = textButton(QStringLiteral("Set default"), this);
    transfersDefault->setAccessibleName(QStringLiteral("Set default upload transfers"));
    layout->addWidget(transfersDefault, 0, Qt::AlignRight);
    layout->addWidget(new SettingsDivider(this));
    layout->addWidget(m_multipart);
    for (SettingsSliderRow *slider : m_sliders)
        layout->addWidget(slider);
    QPushButton *multipartDefault = textButton(QStringLiteral("Set default"), this);
    multipartDefault->setAccessibleName(QStringLiteral("Set default multipart settings"));
    layout->addWidget(multipartDefault, 0, Qt::AlignRight);
    // "Sync file updates" turns the replication receiver on and off: shown only where one exists.
    if (context.setReplication) {
        layout->addWidget(new SettingsDivider(this));
        layout->addWidget(m_crossDevice);
    } else {
        // The row has this section as its parent but is in no layout, so without hide() it would
        // be drawn in the section's top left corner.
        m_crossDevice->hide();
    }

    m_headSkip->setVisible(m_state->showsHeadSkip());
    m_headSkip->setHandler(
        [this](bool on) { showFailure(m_context, this, m_state->setHeadSkipSameFiles(on)); });
    m_transfers->setHandler(
        [this](double value) { m_state->moveSlider(UploadSettingsState::Slider::transfers, value); });
    // Same order as m_sliders, so index 1 pairs the part size row with Slider::partSize.
    const UploadSettingsState::Slider kinds[3] = { UploadSettingsState::Slider::concurrency,
        UploadSettingsState::Slider::partSize, UploadSettingsState::Slider::threshold };
    for (int i = 0; i < 3; ++i) {
        // Copied on each pass, because the handler outlives the loop and must keep its own slider
        // kind.
        const UploadSettingsState::Slider kind = kinds[i];
        m_sliders[i]->setHandler([this, kind](double value) { m_state->moveSlider(kind, value); });
    }
    m_multipart->setHandler(
        [this](bool on) { showFailure(m_context, this, m_state->setMultipartEnabled(on)); });
    m_crossDevice->setHandler(
        [this](bool on) { showFailure(m_context, this, m_state->setCrossDeviceSync(on)); });
    connect(transfersDefault, &QPushButton::clicked, this,
        [this] { showFailure(m_context, this, m_state->setDefaultTransfers()); });
    connect(multipartDefault, &QPushButton::clicked, this,
        [this] { showFailure(m_context, this, m_state->setDefaultMultipart()); });
    connect(m_state, &UploadSettingsState::changed, this, &UploadSettingsSection::refresh);
    // The answer arrives later and reaches refresh() through changed(), so the connection above
    // comes first. The refresh() below fills the rows meanwhile, with the sync switch off as long
    // as the account is unknown.
    m_state->lookUpHostedAccount();
    refresh();
}

void UploadSettingsSection::refresh()
{
    m_headSkip->setChecked(m_state->headSkipSameFiles());
    m_headSkip->setSubtitle(m_state->headSkipSubtitle());
    m_transfers->setValue(m_state->sliderValue(UploadSettingsState::Slider::transfers));
    m_multipart->setChecked(m_state->multipartEnabled());
    m_multipart->setSubtitle(m_state->multipartSubtitle());
    const UploadSettingsState::Slider kinds[3] = { UploadSettingsState::Slider::concurrency,
        UploadSettingsState::Slider::partSize, UploadSettingsState::Slider::threshold };
    for (int i = 0; i < 3; ++i) {
        m_sliders[i]->setValue(m_state->sliderValue(kinds[i]));
        // moveSlider() ignores these three while multipart is off, so they are disabled to match.
        m_sliders[i]->slider()->setEnabled(m_state->multipartEnabled());
    }
    // hostedAccountPresent() is an optional: an empty one compares unequal to true, so a stored
    // sync option of true still shows as off until an account has been found.
    m_crossDevice->setChecked(m_state->crossDeviceSync() && m_state->hostedAccountPresent() == true);
    m_crossDevice->setSubtitle(m_state->crossDeviceSubtitle());
}

void UploadSettingsSection::hideEvent(QHideEvent *event)
{
    // Leaving the page stores the sliders that were still waiting for their save.
    m_state->flush();
    QWidget::hideEvent(event);
}

} // namespace halvane
