/*
 * Builds the settings pages and sections as real widgets, works their rows and dialogs, and checks
 * what ends up shown and stored. The fixture ties a profile controller, settings, a fake clock,
 * cache folders and a queue-driven dialog fake into one context that the sections receive. A
 * typical test stores a profile, builds a section, queues the answers, triggers a row and waits
 * for the save, since saves finish through the event loop. The later tests use the real dialogs,
 * router and accessibility interface instead.
 */
#include "settings/timeout_option.h"
#include "settings/ui/about_links_section.h"
#include "settings/ui/bucket_options_section.h"
#include "settings/ui/cleanup_settings_section.h"
#include "settings/ui/diagnostics_settings_section.h"
#include "settings/ui/global_settings_page.h"
#include "settings/ui/mount_settings_section.h"
#include "settings/ui/profile_settings_page.h"
#include "settings/ui/rclone_options_section.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/ui/settings_routes.h"
#include "settings/ui/settings_rows.h"
#include "settings/ui/upload_settings_section.h"
#include "settings/ui/web_access_settings_section.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"

#include "core/settings/app_settings.h"
#include "fake_settings_dialogs.h"
#include "settings_fixture.h"
#include "support/fake_clock.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

using namespace halvane;
using namespace halvane::test;

namespace {

class SettingsPagesTest : public ProfileStoreFixture
{
protected:
    void SetUp() override
    {
        // This override hides the base one, which installs the secure store in memory, so it is
        // called by name and first.
        ProfileStoreFixture::SetUp();
        prefsPath = makeTempDir(QStringLiteral("prefs")) + QStringLiteral("/shared_preferences.json");
        settings.loadAppSettings(PreferencesStore::open(prefsPath));
        context.controller = &controller;
        context.settings = &settings;
        context.dialogs = &dialogs;
        context.clock = &clock;
        context.thumbnailCacheDir = makeTempDir(QStringLiteral("thumb"));
        context.fileCacheDir = makeTempDir(QStringLiteral("file"));
    }

    // Finds a row by its title among all descendants, hidden ones included, and gives null when
    // there is none, so tests can also check that a row is absent.
    template <typename Row> Row *row(QWidget *page, const QString &title) const
    {
        for (Row *candidate : page->findChildren<Row *>()) {
            if (candidate->title() == title)
                return candidate;
        }
        return nullptr;
    }

    // Waits until the stored profile shows what it must.
    template <typename Check> void waitUntilStored(Check check)
    {
        // Until the save's continuation has also made the copy current.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Looks at the first stored record, so it suits tests that keep a single profile.
                // With nothing stored, value gives a default profile instead of failing.
                const StorageProfile saved = storedProfiles().value(0);
                return check(saved) && state.current() == saved;
            },
            10000));
    }

    QString prefsPath;
    AppSettings settings;
    FakeSettingsDialogs dialogs;
    FakeClock clock;
    SettingsContext context;
};

// The managed user fields are what make the pages treat this as the hosted kind; the rest is the
// S3 profile.
StorageProfile hostedProfile()
{
    StorageProfile p = s3Profile(QStringLiteral("hosted"));
    p.managedUserId = QStringLiteral("user-1");
    p.managedUserEmail = QStringLiteral("me@example.com");
    return p;
}

} // namespace

TEST_F(SettingsPagesTest, ProfilePageShowsTheSectionsOfItsKind)
{
    {
        // No profile is selected yet, so the page has nothing to show.
        ProfileSettingsPage none(context);
        EXPECT_TRUE(none.isEmptyPage());
        EXPECT_TRUE(none.shownItems().isEmpty());
    }
    const QString d = QStringLiteral("divider");
    // The account screens' section, asked for the hosted profile only.
    int accountSections = 0;
    // The returned widget belongs to its parent, and the counter shows how often a page asked for
    // one.
    context.hostedAccountSection = [&accountSections](QWidget *parent) {
        ++accountSections;
        return new QWidget(parent);
    };
    // The expected lists give the order as well as the dividers. Compared with S3, the hosted kind
    // has no bucket options, web access or rclone remote, and an rclone remote also has no rclone
    // options at the end.
    const struct
    {
        StorageProfile profile;
        QStringList items;
    } cases[] = {
        { s3Profile(),
            { QStringLiteral("EncryptionSettingsSection"), d, QStringLiteral("BucketOptionsSection"),
                QStringLiteral("UploadSettingsSection"), d, QStringLiteral("ThumbnailSettingsSection"), d,
                QStringLiteral("WebAccessSettingsSection"), d, QStringLiteral("RcloneRemoteSection"), d,
                QStringLiteral("CleanupSettingsSection"), QStringLiteral("RcloneOptionsSection") } },
        { hostedProfile(),
            { QStringLiteral("EncryptionSettingsSection"), d, QStringLiteral("UploadSettingsSection"), d,
                QStringLiteral("ThumbnailSettingsSection"), d, QStringLiteral("CleanupSettingsSection"), d,
                QStringLiteral("HostedAccountSection"), QStringLiteral("RcloneOptionsSection") } },
        { newRcloneRemoteProfile(QStringLiteral("drive"), QStringLiteral("drive")),
            { QStringLiteral("EncryptionSettingsSection"), QStringLiteral("UploadSettingsSection"), d,
                QStringLiteral("ThumbnailSettingsSection"), d, QStringLiteral("CleanupSettingsSection") } },
    };
    for (const auto &c : cases) {
        // The page takes its profile from the controller, so the profile is selected before the
        // page is built.
        storeAndSelect(c.profile);
        ProfileSettingsPage page(context);
        EXPECT_FALSE(page.isEmptyPage());
        EXPECT_EQ(page.shownItems(), c.items) << c.profile.bucketName.toStdString();
        // No rclone profile offers the HEAD check.
        EXPECT_EQ(row<SettingsSwitchRow>(&page, QStringLiteral("Skip same file upload"))->isVisibleTo(&page),
            !c.profile.rcloneRemoteName.has_value());
    }
    // Three pages were built with the hook in place and one of them asked for the section.
    EXPECT_EQ(accountSections, 1);
}

TEST_F(SettingsPagesTest, GlobalPageShowsItsFiveSectionsForEveryKind)
{
    for (const StorageProfile &profile : { s3Profile(), hostedProfile() }) {
        storeAndSelect(profile);
        GlobalSettingsPage page(context);
        QStringList titles;
        // findChildren returns children in the order they were added, so the list gives the page's
        // order too.
        for (SettingsSectionTitle *title : page.findChildren<SettingsSectionTitle *>())
            titles << title->text();
        EXPECT_EQ(titles,
            (QStringList { QStringLiteral("System"), QStringLiteral("Lock"), QStringLiteral("Mount"),
                QStringLiteral("View"), QStringLiteral("Misc") }));
        EXPECT_FALSE(row<SettingsSwitchRow>(&page, QStringLiteral("Network mount")));
    }
}

TEST_F(SettingsPagesTest, SlidersDraggedThenLeftAreStoredWithTheirOwnValues)
{
    storeAndSelect(s3Profile());
    auto *section = new UploadSettingsSection(context, *state.current());
    // Qt sends a hide event only to a widget that was visible, and hiding is what saves the
    // sliders.
    section->show();
    QList<SettingsSliderRow *> sliders = section->findChildren<SettingsSliderRow *>();
    ASSERT_EQ(sliders.size(), 4);
    // A slider's value is a position, not the setting itself: position 8 gives 9 transfers and
    // position 3 a part size of 20 MB.
    sliders[0]->slider()->setValue(8); // transfers 9
    sliders[2]->slider()->setValue(3); // part size 20 MB
    EXPECT_EQ(sliders[2]->label(), QStringLiteral("20"));
    section->hide(); // leaving the page
    // Both changes have to be in by the time the part size is stored, as one record is read for
    // both.
    waitUntilStored([](const StorageProfile &p) { return p.multipartPartSize.has_value(); });
    const StorageProfile stored = storedProfiles().value(0);
    EXPECT_EQ(stored.concurrentUploadTransfers, 9);
    // A megabyte is 1048576 bytes here, so 20 MB is stored as 20971520.
    EXPECT_EQ(stored.multipartPartSize, 20 * 1048576);
    delete section;
}

TEST_F(SettingsPagesTest, VersioningAsksTwiceBeforeGoingAgainstAFailedCheck)
{
    StorageProfile unreachable = s3Profile();
    // Starts as false, so a stored true can only come from the last round.
    unreachable.supportVersioning = false;
    storeAndSelect(unreachable);
    BucketOptionsSection section(context, unreachable);
    // Close; then Enable anyway and Cancel at the second question; then Enable anyway and Turn on.
    dialogs.confirmAnswers = { true, false, false, false, true };
    for (int round = 0; round < 3; ++round) {
        section.setVersioning(true);
        // The overlay is hidden when the check is over, which marks the end of a round.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return dialogs.overlays.endsWith(QStringLiteral("hidden")); }, 20000));
        // Left in place, this round's "hidden" would end the next wait at once.
        dialogs.overlays.clear();
    }
    EXPECT_EQ(dialogs.asked,
        (QStringList { QStringLiteral("Detection failed"), QStringLiteral("Detection failed"),
            QStringLiteral("Enable versioning anyway?"), QStringLiteral("Detection failed"),
            QStringLiteral("Enable versioning anyway?") }));
    waitUntilStored([](const StorageProfile &p) { return p.supportVersioning == true; });
    EXPECT_TRUE(section.versioning());
    EXPECT_EQ(storedProfiles().value(0).supportVersioning, true);
}

TEST_F(SettingsPagesTest, TimeoutsTakeOnlyPositiveNumbersAndDefaultStoresAtOnce)
{
    storeAndSelect(s3Profile());
    RcloneOptionsSection section(context, *state.current());
    EXPECT_EQ(row<SettingsActionRow>(&section, QStringLiteral("Upload timeout"))->subtitle(),
        QStringLiteral("300000ms"));
    // One answer for each of the three editTimeout calls, where true means the upload timeout and
    // false the download one.
    dialogs.textAnswers = { SettingsDialogs::TextResult { QStringLiteral("Save"), QStringLiteral("-1") },
        SettingsDialogs::TextResult { QStringLiteral("Save"), QStringLiteral("45000") },
        SettingsDialogs::TextResult { QStringLiteral("Use default"), QString() } };
    // "-1" is refused by the field; had it been stored, the wait below would see it first.
    section.editTimeout(true);
    EXPECT_EQ(dialogs.fieldErrors.size(), 1);
    section.editTimeout(true);
    waitUntilStored([](const StorageProfile &p) { return p.uploadTimeoutMsec.has_value(); });
    EXPECT_EQ(storedProfiles().value(0).uploadTimeoutMsec, 45000);
    // "Use default" is not the last button, so it skips validation, and the number comes from the
    // section, as the queued text is empty. The default is then stored as an explicit 300000
    // rather than left unset.
    section.editTimeout(false);
    waitUntilStored([](const StorageProfile &p) { return p.downloadTimeoutMsec.has_value(); });
    EXPECT_EQ(storedProfiles().value(0).downloadTimeoutMsec, 300000);
    EXPECT_EQ(row<SettingsActionRow>(&section, QStringLiteral("Upload timeout"))->subtitle(),
        QStringLiteral("45000ms"));
}

TEST_F(SettingsPagesTest, UserAgentDefaultRemovesTheKey)
{
    DiagnosticsSettingsSection section(context, false);
    // Saving an empty text counts as having no custom user agent, so no key is written.
    dialogs.textAnswers = { SettingsDialogs::TextResult { QStringLiteral("Save"), QStringLiteral("") },
        SettingsDialogs::TextResult { QStringLiteral("Save"), QStringLiteral("Tool/2") } };
    section.editUserAgent();
    // Read from the file by a separate process, so a value held just in memory would not pass.
    EXPECT_EQ(preferenceAsPythonSees(prefsPath, QStringLiteral("customUserAgent")), QStringLiteral("absent"));
    section.editUserAgent();
    EXPECT_EQ(preferenceAsPythonSees(prefsPath, QStringLiteral("customUserAgent")), QStringLiteral("Tool/2"));
    EXPECT_EQ(row<SettingsActionRow>(&section, QStringLiteral("Custom user agent"))->subtitle(),
        QStringLiteral("Tool/2"));
    // The file now holds "Tool/2", so this shows the key being removed and not merely never
    // written.
    dialogs.textAnswers = { SettingsDialogs::TextResult { QStringLiteral("Set default"), QString() } };
    section.editUserAgent();
    EXPECT_EQ(preferenceAsPythonSees(prefsPath, QStringLiteral("customUserAgent")), QStringLiteral("absent"));
    // Cancelling the error-reporting question keeps it on.
    dialogs.confirmAnswers = { false };
    // Turning the switch off asks first; a refusal leaves the setting on and writes nothing to the
    // file.
    row<SettingsSwitchRow>(&section, QStringLiteral("Error reporting"))->toggle()->click();
    EXPECT_TRUE(settings.errorReportingEnabled());
    EXPECT_EQ(
        preferenceAsPythonSees(prefsPath, QStringLiteral("errorReportingEnabled")), QStringLiteral("absent"));
}

// A cache that could not be cleared says so and never that it was cleared. Entries of /proc/self/fd
// cannot be removed, not even by root.
TEST_F(SettingsPagesTest, CacheClearsReportTheirRealOutcomeOnce)
{
    writeFile(context.thumbnailCacheDir + QStringLiteral("/a.jpg"), QByteArray(1500, 'a'));
    writeFile(context.fileCacheDir + QStringLiteral("/doc.pdf"), QByteArray(700, 'd'));
    struct Case
    {
        // Pointers to members let one loop run both folders and both methods.
        QString SettingsContext::*dir;
        void (CleanupSettingsSection::*clear)();
        bool stuck;
        QString cleared;
    };
    const Case cases[] = {
        { &SettingsContext::fileCacheDir, &CleanupSettingsSection::clearFileCache, false,
            QStringLiteral("File cache cleared") },
        { &SettingsContext::thumbnailCacheDir, &CleanupSettingsSection::clearThumbnailCache, false,
            QStringLiteral("Thumbnail cache cleared") },
        { &SettingsContext::fileCacheDir, &CleanupSettingsSection::clearFileCache, true,
            QStringLiteral("File cache cleared") },
        { &SettingsContext::thumbnailCacheDir, &CleanupSettingsSection::clearThumbnailCache, true,
            QStringLiteral("Thumbnail cache cleared") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cleared.toStdString() + (c.stuck ? " (stuck)" : ""));
        // A copy, so the folder set for a stuck case does not reach the other cases.
        SettingsContext used = context;
        if (c.stuck)
            used.*c.dir = QStringLiteral("/proc/self/fd");
        CleanupSettingsSection section(used, StorageProfile());
        // The dialogs are shared by all cases, so texts of the case before have to go first.
        dialogs.toasts.clear();
        dialogs.errors.clear();
        (section.*c.clear)();
        if (c.stuck) {
            ASSERT_EQ(dialogs.errors.size(), 1);
            EXPECT_TRUE(dialogs.errors.first().startsWith(QStringLiteral("Could not delete: ")));
            EXPECT_TRUE(dialogs.toasts.isEmpty()) << dialogs.toasts.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(dialogs.errors.isEmpty());
            EXPECT_EQ(dialogs.toasts, QStringList { c.cleared });
            EXPECT_TRUE(QDir(used.*c.dir).isEmpty());
        }
    }
}

// "Start mount" asks the server-side encryption question once for an AWS or iDrive e2 bucket whose
// answer is unknown, stores an answer before mounting, and mounts when it is dismissed too.
TEST_F(SettingsPagesTest, StartMountAsksServerSideEncryptionOnceWhenUnanswered)
{
    struct Case
    {
        const char *name;
        QString host;
        bool rclone;
        std::optional<bool> stored;
        // Two levels of optional: empty outside means no question may appear, empty inside means
        // it is dismissed, and a value inside is the user's answer.
        std::optional<std::optional<bool>> answer; // none: not asked
        // What the record must hold both when the mount starts and afterwards.
        std::optional<bool> kept;
    };
    const Case cases[] = {
        { "AWS, answered yes", QStringLiteral("s3.eu-west-1.amazonaws.com"), false, std::nullopt,
            std::optional<bool>(true), true },
        { "iDrive e2, answered no", QStringLiteral("x.idrivee2-12.com"), false, std::nullopt,
            std::optional<bool>(false), false },
        { "AWS, dismissed", QStringLiteral("s3.amazonaws.com"), false, std::nullopt, std::optional<bool>(),
            std::nullopt },
        { "AWS, answered before", QStringLiteral("s3.amazonaws.com"), false, false, std::nullopt, false },
        { "other endpoint", QStringLiteral("127.0.0.1"), false, std::nullopt, std::nullopt, std::nullopt },
        { "rclone remote", QStringLiteral("s3.amazonaws.com"), true, std::nullopt, std::nullopt,
            std::nullopt },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave their profiles in the store, so each case gets its own bucket name
        // and is found by it at the end.
        const QString bucket = QStringLiteral("mounted%1").arg(++n);
        StorageProfile profile = s3Profile(bucket);
        profile.host = c.host;
        profile.kmsEncryption = c.stored;
        if (c.rclone)
            profile.rcloneRemoteName = QStringLiteral("box");
        storeAndSelect(profile);
        int mounts = 0;
        std::optional<bool> kmsAtMount;
        SettingsContext used = context;
        // Records the answer as it stands when mounting begins, which shows that the save came
        // before the mount and not after it.
        used.startMount = [&] {
            ++mounts;
            kmsAtMount = state.current()->kmsEncryption;
        };
        dialogs.asked.clear();
        // Queued only where a question is due. One that appears without an answer is taken as
        // dismissed and still shows up in asked.
        if (c.answer)
            dialogs.confirmAnswers.push_back(*c.answer);
        MountSettingsSection section(used);
        section.startMount();
        // Checked first, as a mount that never ran would also leave kmsAtMount empty.
        ASSERT_TRUE(QTest::qWaitFor([&] { return mounts == 1; }, 5000));
        EXPECT_EQ(dialogs.asked,
            c.answer ? QStringList { QStringLiteral("Server side encryption") } : QStringList {});
        EXPECT_EQ(kmsAtMount, c.kept);
        std::optional<StorageProfile> stored;
        for (const StorageProfile &candidate : storedProfiles())
            if (candidate.bucketName == bucket)
                stored = candidate;
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->kmsEncryption, c.kept);
        // An answer nobody took must not serve the next case.
        dialogs.confirmAnswers.clear();
    }
}

TEST(AboutLinks, RowsInOrderWithSupportTwiceAndLogsByRoute)
{
    QStringList opened;
    const QList<AboutLinkItem> links = aboutPageLinks([&](const QString &route) { opened << route; });
    QStringList labels;
    for (const AboutLinkItem &item : links)
        labels << item.label.value_or(QString());
    EXPECT_EQ(labels,
        (QStringList { QStringLiteral("Website"), QStringLiteral("Rate us"), QStringLiteral("Support"),
            QStringLiteral("Roadmap"), QStringLiteral("Bug report"), QStringLiteral("Feedback"),
            QStringLiteral("Changelog"), QStringLiteral("Logs") }));
    // "Bug report" opens the same address as "Support".
    EXPECT_EQ(links[4].action, links[2].action);
    for (const AboutLinkItem &item : links) {
        if (item.action)
            EXPECT_TRUE(item.action->startsWith(QStringLiteral("https://"))) << item.action->toStdString();
    }
    // No store on this desktop: "Rate us" opens nothing and says nothing.
    openAboutLink(links[1]);
    openAboutLink(links[7]);
    EXPECT_EQ(opened, QStringList { QStringLiteral("/logs") });
}

TEST_F(SettingsPagesTest, TheRoutesBuildThePagesOfTheApplicationsController)
{
    RouteTable table;
    // No services are passed in, so the page has to find its controller and settings through the
    // application-wide instances set up below.
    registerSettingsRoutes(table, AppServices {});
    ASSERT_TRUE(table.hasPage(QStringLiteral("/settings")));
    ASSERT_TRUE(table.hasPage(QStringLiteral("/profile-settings")));
    AppSettings::setInstance(&settings);
    ProfileController app; // on the application's state, as start-up makes it
    ASSERT_EQ(ProfileController::appController(), &app);
    ProfileState::instance().setProfilesAndCurrent({ s3Profile() }, s3Profile());
    std::unique_ptr<QWidget> page(table.build(*table.resolve(QStringLiteral("/profile-settings"))));
    auto *settingsPage = qobject_cast<ProfileSettingsPage *>(page.get());
    ASSERT_TRUE(settingsPage);
    EXPECT_TRUE(settingsPage->shownItems().contains(QStringLiteral("BucketOptionsSection")));
    // The page goes before the state and settings it works on are reset. Both are global, and
    // settings belongs to this test, so leaving the pointer set would let it dangle.
    page.reset();
    ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    AppSettings::setInstance(nullptr);

    std::unique_ptr<QWidget> about(makeAboutSupportSection(nullptr));
    QStringList rows;
    for (QPushButton *button : about->findChildren<QPushButton *>())
        rows << button->text();
    // The eight links, then the footer's own.
    EXPECT_EQ(rows.mid(0, 8).join(u','),
        QStringLiteral("Website,Rate us,Support,Roadmap,Bug report,Feedback,Changelog,Logs"));
}

TEST(SettingsTextDialogTest, ButtonsKeepTheirOrderAndAnEmptyFieldKeepsItOpen)
{
    SettingsDialogs::TextField field;
    field.title = QStringLiteral("Set upload timeout");
    field.initial = QStringLiteral("300000");
    field.buttons = { QStringLiteral("Use default"), QStringLiteral("Save") };
    field.validate = &timeoutFieldError;
    int defaults = 0;
    // The handler changes the field through the reference, and false keeps the dialog open.
    field.onButton = [&](const QString &, QString &text) {
        ++defaults;
        text = QStringLiteral("300000");
        return false;
    };
    SettingsTextDialog dialog(field);
    dialog.show();
    auto *edit = dialog.findChild<QLineEdit *>();
    QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Use default"));
    EXPECT_TRUE(buttons[1]->isDefault());

    // Save is refused for "0": the dialog stays open and has no result.
    edit->setText(QStringLiteral("0"));
    buttons[1]->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), std::nullopt);
    // "Use default" runs the handler; the field takes its 300000 and waits for the user to save.
    buttons[0]->click();
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("300000"));
    EXPECT_TRUE(dialog.isVisible());

    edit->setText(QStringLiteral("1500"));
    // Return presses the default button, which is Save, so the result names it just as a click
    // would.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->button, QStringLiteral("Save"));
    EXPECT_EQ(dialog.result()->text, QStringLiteral("1500"));
    EXPECT_FALSE(dialog.isVisible());
}

// Rows pressed by a click or a key ("Start mount", "Choose theme", ...) are buttons to assistive
// technology, and its press runs them.
TEST(SettingsActionRowTest, IsAnAccessibleButtonThatPresses)
{
    int pressed = 0;
    halvane::SettingsActionRow row(QStringLiteral("Start mount"));
    row.setAction([&] { ++pressed; });
    // Asks Qt for the interface a screen reader would get, so the row is pressed the way assistive
    // technology does it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Start mount"));
    ASSERT_TRUE(accessible->actionInterface());
    EXPECT_TRUE(
        accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, 1);
}

// The page's dialogs open over it without a loop of their own and answer by callback: chosen in
// the real dialog, the answer takes effect; a navigation while one is open (a link from a second
// start, a sign-out) closes it with the page, and the answer reaches nobody.
TEST_F(SettingsPagesTest, DialogsAnswerLaterAndCloseWithThePage)
{
    // Declared before the window, so the dialogs object is destroyed after the pages that use it.
    SettingsDialogs real;
    context.dialogs = &real;
    storeAndSelect(s3Profile());
    RouteTable table;
    table.registerPage(
        QStringLiteral("/settings"), [&](const RouteMatch &) { return new GlobalSettingsPage(context); });
    table.registerPage(QStringLiteral("/about"), [](const RouteMatch &) { return new QWidget; });
    QWidget window;
    window.resize(900, 700);
    AppRouter router(table, &window);
    router.view()->resize(window.size());
    window.show();
    // Looked up anew each time, because navigating replaces the page.
    const auto page = [&] { return router.current()->page.data(); };

    // Answered: "Light" in the theme chooser is stored once the dialog closes.
    router.go(QStringLiteral("/settings"));
    row<SettingsActionRow>(page(), QStringLiteral("Choose theme"))->trigger();
    // trigger returns with the chooser still open, since no loop runs inside it, and the chooser
    // is a child of the page.
    auto *chooser = page()->findChild<SettingsChoiceDialog *>();
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(chooser->isVisible());
    // Clicking the radio button is the whole choice; the setting is checked right after, with no
    // other button.
    for (QRadioButton *radio : chooser->findChildren<QRadioButton *>())
        if (radio->text() == QStringLiteral("Light"))
            radio->click();
    EXPECT_EQ(settings.themeMode(), ThemeModeCustom::light);

    struct Case
    {
        const char *name;
        std::function<void(QWidget *)> open;
        std::function<QDialog *(QWidget *)> dialog;
    };
    // A page may also keep dialogs that are not open, so hidden ones are passed over.
    const auto anyDialog = [](QWidget *shown) -> QDialog * {
        for (QDialog *dialog : shown->findChildren<QDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };
    const Case cases[] = {
        { "theme chooser",
            [&](QWidget *p) { row<SettingsActionRow>(p, QStringLiteral("Choose theme"))->trigger(); },
            anyDialog },
        { "user agent field",
            [&](QWidget *p) { row<SettingsActionRow>(p, QStringLiteral("Custom user agent"))->trigger(); },
            anyDialog },
        { "error reports question",
            [&](QWidget *p) {
                row<SettingsSwitchRow>(p, QStringLiteral("Error reporting"))->toggle()->click();
            },
            anyDialog },
        { "PIN set-up",
            [&](QWidget *p) {
                row<SettingsSwitchRow>(p, QStringLiteral("Set up lock PIN"))->toggle()->click();
            },
            anyDialog },
        { "certificate file picker",
            [&](QWidget *p) {
                // The picker comes after a message box, which has to be answered with "Import". As
                // that box is a visible dialog too, the finder below asks for the file dialog by
                // type.
                row<SettingsActionRow>(p, QStringLiteral("Trust SSL certificate (PEM)"))->trigger();
                auto *box = p->findChild<QMessageBox *>();
                ASSERT_TRUE(box);
                for (QAbstractButton *button : box->buttons())
                    if (button->text() == QStringLiteral("Import"))
                        button->click();
            },
            [](QWidget *p) -> QDialog * { return p->findChild<QFileDialog *>(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        router.go(QStringLiteral("/settings"));
        // QPointer turns null when its object is destroyed, which is how the end of the page and
        // the dialog is seen.
        QPointer<QWidget> shown = page();
        c.open(shown);
        // The dialog may open after a turn of the event loop, so it is waited for, up to five
        // seconds.
        QPointer<QDialog> dialog
            = QTest::qWaitFor([&] { return c.dialog(shown) != nullptr; }, 5000) ? c.dialog(shown) : nullptr;
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        router.go(QStringLiteral("/about"));
        // Deletion may be put off to the event loop, which qWaitFor keeps running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() && shown.isNull(); }, 5000));
    }
    // Nothing that was asked and left unanswered took effect.
    EXPECT_EQ(settings.themeMode(), ThemeModeCustom::light);
    EXPECT_TRUE(settings.errorReportingEnabled());
    EXPECT_FALSE(settings.appLockPin().has_value());
}

// The PIN is typed twice; a second entry that differs starts the confirmation again.
TEST(PasscodeSetupDialogTest, TheSamePinTwiceIsTheAnswer)
{
    PasscodeSetupDialog dialog;
    auto *edit = dialog.findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->accessibleName(), QStringLiteral("Passcode"));
    // The sixth digit completes the entry without a button, and the emptied field shows the dialog
    // is ready for the next.
    QTest::keyClicks(edit, QStringLiteral("123456"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->text().isEmpty(); }, 2000));
    QTest::keyClicks(edit, QStringLiteral("654321"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->text().isEmpty(); }, 2000));
    EXPECT_FALSE(dialog.pin());
    // The first PIN is kept after the mismatch, so one more matching entry is enough.
    QTest::keyClicks(edit, QStringLiteral("123456"));
    EXPECT_EQ(dialog.pin(), std::optional<QString>(QStringLiteral("123456")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SettingsPagesTest, WebSectionOffersTheShareDomainOnlyWhereShareLinksAreBuiltIn)
{
    storeAndSelect(s3Profile());
    {
        // The hook for editing the domain is not set yet, so the section leaves the row out.
        WebAccessSettingsSection section(context, *state.current());
        EXPECT_EQ(row<SettingsActionRow>(&section, QStringLiteral("Custom share domain")), nullptr);
    }
    std::optional<StorageProfile> edited;
    context.editCustomShareDomain = [&](QWidget *, const StorageProfile &profile) { edited = profile; };
    WebAccessSettingsSection section(context, *state.current());
    // A domain saved since the section opened is the one the dialog shows.
    (void)controller.saveProfileOption(
        *state.current(), ProfileChanges().set(&StorageProfile::customDomain, QStringLiteral("cdn.example")));
    // The save above is not awaited, so this wait is what puts the new domain in the current
    // profile before the row is pressed.
    waitUntilStored([](const StorageProfile &p) { return p.customDomain == QStringLiteral("cdn.example"); });
    SettingsActionRow *domain = row<SettingsActionRow>(&section, QStringLiteral("Custom share domain"));
    ASSERT_NE(domain, nullptr);
    // The section was built from a copy without the domain, so the row has to read the current
    // profile when pressed.
    domain->trigger();
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->customDomain, QStringLiteral("cdn.example"));
}
