/*
 * Registers the account scenes of the screenshot tool under their names. Each scene sets the
 * profile state first, then either builds a page or dialog directly and fills it with fixed data,
 * or navigates to a real route. Pages go to the stage with showInPageArea and dialogs with
 * captureDialog. The helpers above the registration make the keys, sessions, QR picture and
 * section dialogs that the scenes need.
 */
#include "account/account_services.h"
#include "account/hosted_api.h"
#include "account/ui/access_key_secret_dialog.h"
#include "account/ui/account_field_dialog.h"
#include "account/ui/account_services_access.h"
#include "account/ui/api_keys_page.h"
#include "account/ui/create_access_key_dialog.h"
#include "account/ui/hosted_account_section.h"
#include "account/ui/sessions_page.h"
#include "account/ui/storage_ready_dialog.h"
#include "account/ui/totp_enrol_dialog.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/window/root_window.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>

namespace halvane {

namespace {

// A notice box that has never been answered.
class EmptyInfoBox : public TestAccountInfoBox
{
public:
    // No value for any key, whatever was written before, so the scene starts from the same state
    // on each run.
    std::optional<QString> read(const QString &) const override { return std::nullopt; }
    void write(const QString &, const QString &) override { }
};

// An API on a closed local port: the sample pages never load, so nothing leaves the machine.
HostedApi &offlineApi()
{
    // Made on first use and not deleted, because pages such as ApiKeysPage keep a reference to the
    // API they are given.
    static HostedApi *api
        = new HostedApi(HostedApi::Dependencies { .apiOrigin = QStringLiteral("http://127.0.0.1:9") });
    return *api;
}

// The age is counted back from the current time, so a key made with 86400 * 12 is twelve days old
// whenever the tool runs. The secret, applicationKey, is left unset; a scene that shows it must
// fill it in.
HostedAccessKey sampleKey(const char *id, std::optional<QString> name, std::optional<QString> bucket,
    AccessType type, qint64 ageSeconds)
{
    HostedAccessKey key;
    key.accessKeyId = QString::fromLatin1(id);
    key.keyName = std::move(name);
    key.bucketName = std::move(bucket);
    key.accessType = type;
    // The offset is negative because addSecs moves forward for positive values.
    key.createdAt = IsoDateTime::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
    return key;
}

// Creation and last update are both counted back from now. The update age is a seventh of the
// creation age: for three days, 259200 seconds, it is 37028 seconds, a little over ten hours, so
// the update falls after the creation.
AccountSession sampleSession(
    const char *id, const char *agent, const char *ip, const char *aal, qint64 ageSeconds)
{
    AccountSession session;
    session.id = QString::fromLatin1(id);
    session.userAgent = QString::fromLatin1(agent);
    session.ip = QString::fromLatin1(ip);
    session.aal = QString::fromLatin1(aal);
    session.createdAt = IsoDateTime::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
    session.updatedAt = IsoDateTime::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds / 7));
    return session;
}

// A real QR code of a sample otpauth URI when qrencode is at hand (scripts/setup installs it).
QByteArray sampleQrSvg()
{
    QProcess qrencode;
    // The output file "-" sends the SVG to standard output, where it is read below.
    qrencode.start(QStringLiteral("qrencode"),
        { QStringLiteral("-t"), QStringLiteral("SVG"), QStringLiteral("-m"), QStringLiteral("2"),
            QStringLiteral("-o"), QStringLiteral("-"),
            QStringLiteral(
                "otpauth://totp/Halvane:user%40example.com?secret=JBFHX9CSUMMI2IFV&issuer=Halvane") });
    // waitForFinished blocks for up to ten seconds and returns false when the program could not
    // start or is still running. The exit code is checked too, so output from a failed run is not
    // used.
    if (qrencode.waitForFinished(10000) && qrencode.exitCode() == 0)
        return qrencode.readAllStandardOutput();
    // A plain grey square keeps the scene working on a machine without the program.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ccc"/></svg>)";
}

// The account section's dialog opened by the action, captured over the hosted profile's page.
void sectionDialog(ScreenshotStage &stage, void (HostedAccountSection::*open)())
{
    // The profile is set before the section is built, so the section starts from the hosted
    // profile's state.
    stage.setProfile(ScreenshotStage::sampleHostedProfile());
    auto *section = new HostedAccountSection(accountServices().state(), {}, &stage.root());
    // The section is only needed to open its dialog. It stays hidden so that it does not appear
    // over the page behind the dialog.
    section->hide();
    (section->*open)();
    // If the action opened no dialog, nothing is captured.
    if (AccountFieldDialog *dialog = section->fieldDialog())
        stage.captureDialog(dialog);
}

} // namespace

// Adding a scene only stores its function under a name; the widgets are made when the function is
// run with a stage.
void registerAccountScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("s3keys"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        // With loadOnStart off the constructor starts no request, so a failed load cannot replace
        // the keys given to showKeys.
        auto *page = new ApiKeysPage(offlineApi(),
            { .storageEndpoint = QStringLiteral("https://s3.halvane.app"), .loadOnStart = false });
        // The three keys cover the variations of a tile: read and write, read only and write only
        // access, with and without a name, and with and without a bucket.
        page->showKeys({ sampleKey("HKDC5D5D8F18CC63589F", QStringLiteral("Backup server"),
                             QStringLiteral("bucket"), AccessType::read_write, 86400 * 12),
            sampleKey("HK1B77E0C5A9F2D34C10", QStringLiteral("Laptop rclone"), std::nullopt, AccessType::read,
                3600 * 5),
            sampleKey("HK0E6D1F8B3C2A9475EE", std::nullopt, QStringLiteral("photos"), AccessType::write,
                86400 * 400) });
        stage.showInPageArea(page);
    });
    scenes.add(QStringLiteral("s3keys-empty"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        auto *page = new ApiKeysPage(offlineApi(), { .loadOnStart = false });
        // An empty list counts as loaded and gives the "No API keys" body. Without this call the
        // page would stay on its spinner.
        page->showKeys({});
        stage.showInPageArea(page);
    });
    scenes.add(QStringLiteral("s3keys-create"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        auto *dialog = new CreateAccessKeyDialog(
            { QStringLiteral("bucket"), QStringLiteral("photos") }, &stage.root());
        dialog->keyNameEdit()->setText(QStringLiteral("Backup server"));
        dialog->show();
        stage.captureDialog(dialog);
    });
    scenes.add(QStringLiteral("s3keys-create-too-long"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        auto *dialog = new CreateAccessKeyDialog({ QStringLiteral("bucket") }, &stage.root());
        dialog->keyNameEdit()->setText(QString(33, u'x'));
        // Validation is run by hand before the dialog is shown, so the picture includes its result
        // for the 33-character name.
        dialog->validate();
        dialog->show();
        stage.captureDialog(dialog);
    });
    scenes.add(QStringLiteral("s3keys-secret"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        HostedAccessKey key = sampleKey("HKDC5D5D8F18CC63589F", QStringLiteral("Backup server"),
            QStringLiteral("photos"), AccessType::read, 0);
        // sampleKey leaves the secret out, so it is added here for the dialog that displays it.
        key.applicationKey = QStringLiteral("sample-secret-not-a-real-key-0123456789");
        auto *dialog
            = new AccessKeySecretDialog(key, QStringLiteral("https://s3.halvane.app"), &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });
    scenes.add(QStringLiteral("sessions"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        auto *page = new SessionsPage(accountServices().state(), offlineApi(), {}, systemClock(), false);
        // The last argument is the id of the first session in the list, which marks that one as
        // the current session.
        page->showSessions(
            { sampleSession("7d1f", "Halvane/0.1.0 (Linux)", "192.0.2.10", "aal2", 86400 * 3),
                sampleSession("a93c", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Firefox/133.0",
                    "198.51.100.7", "aal1", 86400 * 30),
                sampleSession("51be", "Halvane/0.1.0 (Android 14)", "203.0.113.42", "aal2", 86400 * 90) },
            QStringLiteral("7d1f"));
        stage.showInPageArea(page);
    });
    scenes.add(QStringLiteral("manage-accounts"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        // This goes through the registered route, so the page is built by the factory in
        // registerAccountRoutes.
        stage.navigate(QStringLiteral("/manage-accounts"));
    });
    scenes.add(QStringLiteral("totp-enrol"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        auto *dialog = new TotpEnrolDialog(sampleQrSvg(), &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });
    scenes.add(QStringLiteral("account-change-email"),
        [](ScreenshotStage &stage) { sectionDialog(stage, &HostedAccountSection::openChangeEmail); });
    scenes.add(QStringLiteral("account-change-password"),
        [](ScreenshotStage &stage) { sectionDialog(stage, &HostedAccountSection::openChangePassword); });
    scenes.add(QStringLiteral("account-disable-2fa"),
        [](ScreenshotStage &stage) { sectionDialog(stage, &HostedAccountSection::openDisableTwoFactor); });
    // The services are made first, if they do not exist yet, so that they are in place before the
    // profile is set and the settings page is built.
    scenes.add(QStringLiteral("profile-settings-account"), [](ScreenshotStage &stage) {
        (void)accountServices();
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        stage.navigate(QStringLiteral("/profile-settings"));
        auto *section = stage.root().findChild<HostedAccountSection *>();
        // Scroll areas can be nested, so each one that contains the section is scrolled. The 200
        // pixel margin keeps some space above and below it. If the section is not found, the page
        // is captured unscrolled.
        for (QScrollArea *scroll : stage.root().findChildren<QScrollArea *>()) {
            if (section && scroll->isAncestorOf(section))
                scroll->ensureWidgetVisible(section, 0, 200);
        }
    });
    scenes.add(QStringLiteral("account-delete"),
        [](ScreenshotStage &stage) { sectionDialog(stage, &HostedAccountSection::openDeleteAccount); });

    // The lambda copies the pointer, not the text. That works after the loop has ended because
    // string literals live as long as the program.
    for (const char *route : { "login", "register", "forgot", "password-change" }) {
        scenes.add(QString::fromLatin1(route), [route](ScreenshotStage &stage) {
            stage.setProfile(std::nullopt);
            stage.navigate(QStringLiteral("/") + QString::fromLatin1(route));
        });
    }
    scenes.add(QStringLiteral("login-errors"), [](ScreenshotStage &stage) {
        stage.setProfile(std::nullopt);
        stage.navigate(QStringLiteral("/login"));
        // The name follows AuthTextField, which calls its editor the field name plus "Edit";
        // "mainButton" is the name set by authMainButton. Clicking the button runs the page's own
        // submit path, so the errors appear as they would for a user.
        if (auto *email = stage.root().findChild<QLineEdit *>(QStringLiteral("emailEdit")))
            email->setText(QStringLiteral("not-an-address"));
        if (auto *button = stage.root().findChild<QPushButton *>(QStringLiteral("mainButton")))
            button->click();
    });
    scenes.add(QStringLiteral("mfa-verify"), [](ScreenshotStage &stage) {
        stage.setProfile(std::nullopt);
        // No redirect is given in the query here, so the page gets an empty value.
        stage.navigate(QStringLiteral("/mfa/verify"));
    });
    scenes.add(QStringLiteral("storage-ready"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        stage.navigate(QStringLiteral("/"));
        // The notice is static because the dialog is given it and can outlive this function.
        static StorageReadyNotice notice(std::make_shared<EmptyInfoBox>());
        auto *dialog = new StorageReadyDialog(notice, QStringLiteral("user"), &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });
}

} // namespace halvane
