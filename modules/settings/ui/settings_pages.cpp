/*
 * Builds the two settings pages as one scrolling column of sections under a title bar. Both
 * constructors take the column from pageColumn() and fill it from top to bottom, so the order of
 * the calls is the order on screen. The current profile is read once, during construction: the
 * global page passes on two facts about it, while the account page picks its sections and dividers
 * by the account type. The account page also records the name of each item it adds, which
 * shownItems() gives back.
 */
#include "settings/ui/global_settings_page.h"
#include "settings/ui/profile_settings_page.h"

#include "profiles/profile_controller.h"
#include "profiles/profile_options.h"
#include "settings/ui/app_lock_settings_section.h"
#include "settings/ui/app_system_settings_section.h"
#include "settings/ui/bucket_options_section.h"
#include "settings/ui/cleanup_settings_section.h"
#include "settings/ui/diagnostics_settings_section.h"
#include "settings/ui/display_settings_section.h"
#include "settings/ui/encryption_settings_section.h"
#include "settings/ui/mount_settings_section.h"
#include "settings/ui/rclone_options_section.h"
#include "settings/ui/rclone_remote_section.h"
#include "settings/ui/settings_rows.h"
#include "settings/ui/thumbnail_settings_section.h"
#include "settings/ui/upload_settings_section.h"
#include "settings/ui/web_access_settings_section.h"
#include "shell/ui/window/page_app_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

namespace {

// A page: the shell's title bar and, below it, one scrolling column.
QVBoxLayout *pageColumn(QWidget *page, const QString &title)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageAppBar(title, PageAppBar::Leading::back, page));
    auto *scroll = new QScrollArea(page);
    // Lets the content follow the width of the viewport; without it the column would keep its own
    // size and not fill the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The stretch gives the scroll area all the height the title bar leaves.
    outer->addWidget(scroll, 1);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    scroll->setWidget(content);
    return column;
}

} // namespace

GlobalSettingsPage::GlobalSettingsPage(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GlobalSettingsPage"));
    QVBoxLayout *column = pageColumn(this, QStringLiteral("Global settings"));
    // The column is laid out on the widget inside the scroll area, so this is that widget and not
    // the page. Sections take it as their parent in order to scroll with the column.
    QWidget *content = column->parentWidget();
    const std::optional<StorageProfile> current
        = context.controller ? context.controller->state().current() : std::nullopt;
    column->addWidget(new AppSystemSettingsSection(context, content));
    column->addWidget(new AppLockSettingsSection(context, content));
    column->addWidget(new MountSettingsSection(context, content));
    // With no current profile the flag is false, and the short circuit keeps the empty optional
    // from being read. The diagnostics section below gets its flag the same way.
    column->addWidget(new DisplaySettingsSection(context, current && isRcloneProfile(*current), content));
    column->addWidget(new SettingsDivider(content));
    column->addWidget(new DiagnosticsSettingsSection(context, current && isHostedProfile(*current), content));
    // Takes up the spare height, so that a short column stays at the top instead of spreading its
    // rows apart.
    column->addStretch(1);
}

// The context must hold a controller, since it is used here without a check; the route for this
// page tests for that first.
ProfileSettingsPage::ProfileSettingsPage(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProfileSettingsPage"));
    const std::optional<StorageProfile> current = context.controller->state().current();
    // Without a current profile the page stays bare: no title bar, no items, and m_empty keeps its
    // initial value.
    if (!current)
        return;
    m_empty = false;
    QVBoxLayout *column = pageColumn(this, QStringLiteral("Account settings"));
    QWidget *content = column->parentWidget();
    const StorageProfile &profile = *current;
    const AccountType kind = profileAccountType(profile);
    const bool s3 = kind == AccountType::external_s3;
    const bool managed = kind == AccountType::managed;
    // Puts an item in the layout and its name in m_items in one step, so that shownItems() matches
    // the column. Add new sections through this and not through the column directly.
    const auto add = [&](QWidget *item, const QString &name) {
        column->addWidget(item);
        m_items << name;
    };
    const auto divider = [&] { add(new SettingsDivider(content), QStringLiteral("divider")); };

    add(new EncryptionSettingsSection(context, profile, content),
        QStringLiteral("EncryptionSettingsSection"));
    // The first divider depends on the type. An S3 account gets encryption, divider, bucket
    // options, upload; a managed one gets encryption, divider, upload; any other type goes
    // straight from encryption to upload.
    if (s3 || managed)
        divider();
    if (s3)
        add(new BucketOptionsSection(context, profile, content), QStringLiteral("BucketOptionsSection"));
    add(new UploadSettingsSection(context, profile, content), QStringLiteral("UploadSettingsSection"));
    divider();
    add(new ThumbnailSettingsSection(context, profile, content), QStringLiteral("ThumbnailSettingsSection"));
    divider();
    if (s3) {
        add(new WebAccessSettingsSection(context, profile, content),
            QStringLiteral("WebAccessSettingsSection"));
        divider();
        add(new RcloneRemoteSection(context, profile, content), QStringLiteral("RcloneRemoteSection"));
        divider();
    }
    add(new CleanupSettingsSection(context, profile, content), QStringLiteral("CleanupSettingsSection"));
    if (managed)
        divider();
    // Two things can leave the hosted section out: no factory in the context, or a factory that
    // returns null. Neither adds a name to m_items.
    if (managed && context.hostedAccountSection) {
        if (QWidget *section = context.hostedAccountSection(content))
            add(section, QStringLiteral("HostedAccountSection"));
    }
    if (s3 || managed)
        add(new RcloneOptionsSection(context, profile, content), QStringLiteral("RcloneOptionsSection"));
    column->addStretch(1);
}

QStringList ProfileSettingsPage::shownItems() const
{
    return m_items;
}

} // namespace halvane
