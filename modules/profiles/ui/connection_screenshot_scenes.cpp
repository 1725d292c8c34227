// The connection screens and their dialogs for scripts/screenshots, with sample content and
// nothing read from the network or the rclone daemon.
#include "profiles/profile_state.h"
#include "profiles/rclone_backends/rclone_backend_catalog.h"
#include "profiles/ui/connection_screen_host.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/list/bulk_delete_dialog.h"
#include "profiles/ui/list/connection_name_dialog.h"
#include "profiles/ui/list/connections_page.h"
#include "profiles/ui/list/connections_page_state.h"
#include "profiles/ui/rclone/provider_chooser_dialog.h"
#include "profiles/ui/rclone/rclone_backend_form_dialog.h"
#include "profiles/ui/rclone/rclone_config_import_dialog.h"
#include "profiles/ui/rclone/web_login_wait_dialog.h"
#include "profiles/ui/s3/bucket_chooser_dialog.h"
#include "profiles/ui/s3/buckets_page.h"
#include "profiles/ui/s3/buckets_page_state.h"
#include "profiles/ui/s3/create_bucket_dialog.h"
#include "profiles/ui/s3/custom_region_dialog.h"
#include "profiles/ui/s3/s3_connect_form.h"
#include "profiles/ui/s3/s3_connect_form_state.h"
#include "profiles/ui/text_preview_dialog.h"
#include "s3/replies/s3_listing.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/root_window.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QPlainTextEdit>

#include <stdexcept>

namespace halvane {

namespace {

ConnectionScreenHost sceneHost()
{
    ConnectionScreenHost host = ConnectionScreenHost::instance();
    host.loadOnOpen = false;
    return host;
}

StorageProfile sampleMinioProfile()
{
    StorageProfile profile(QStringLiteral("media-drop"), QStringLiteral("minio-admin"),
        QStringLiteral("secret"), QStringLiteral("http://192.168.1.10:9000"));
    profile.host = QStringLiteral("192.168.1.10");
    profile.port = 9000;
    profile.useSSL = false;
    profile.profileName = QStringLiteral("Home NAS");
    profile.encryptionKey = QStringLiteral("sample-key");
    return profile;
}

QJsonObject sampleRcloneDump()
{
    return QJsonObject {
        { QStringLiteral("gdrive"), QJsonObject { { QStringLiteral("type"), QStringLiteral("drive") } } },
        { QStringLiteral("photos-crypt"),
            QJsonObject { { QStringLiteral("type"), QStringLiteral("crypt") } } },
        { QStringLiteral("nas-sftp"), QJsonObject { { QStringLiteral("type"), QStringLiteral("sftp") } } },
    };
}

void showConnections(ScreenshotStage &stage, bool withRows)
{
    const StorageProfile s3 = ScreenshotStage::sampleS3Profile();
    if (withRows) {
        ProfileState::instance().setProfilesAndCurrent(
            { ScreenshotStage::sampleHostedProfile(), s3, sampleMinioProfile() }, s3);
    } else {
        ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    }
    auto *page = new ConnectionsPage(sceneHost());
    if (withRows)
        page->state().setRcloneConfig(sampleRcloneDump());
    stage.showInPageArea(page);
}

S3ConnectForm *showConnectForm(
    ScreenshotStage &stage, const std::optional<StorageProfile> &input = std::nullopt)
{
    // Through the route, which shows the form full-screen as a sign-in page.
    stage.setProfile(std::nullopt);
    stage.navigate(QStringLiteral("/logins3"), input ? std::any(*input) : std::any());
    const RouteRecord *shown = AppRouter::instance() ? AppRouter::instance()->current() : nullptr;
    auto *form = shown ? qobject_cast<S3ConnectForm *>(shown->page.data()) : nullptr;
    if (!form)
        throw std::runtime_error("/logins3 did not show the S3 connect form");
    return form;
}

void captureDialog(ScreenshotStage &stage, QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    stage.captureDialog(dialog);
}

} // namespace

void registerConnectionScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("profiles"), [](ScreenshotStage &stage) { showConnections(stage, true); });
    scenes.add(
        QStringLiteral("profiles-empty"), [](ScreenshotStage &stage) { showConnections(stage, false); });
    scenes.add(QStringLiteral("profiles-delete-rclone"), [](ScreenshotStage &stage) {
        showConnections(stage, true);
        captureDialog(
            stage, new BulkDeleteDialog(QStringLiteral("Delete Rclone accounts"), true, &stage.root()));
    });
    scenes.add(QStringLiteral("profiles-custom-name"), [](ScreenshotStage &stage) {
        showConnections(stage, true);
        captureDialog(stage,
            new ConnectionNameDialog(QStringLiteral("Custom name"), QStringLiteral("Home NAS"),
                { QStringLiteral("Use default"), QStringLiteral("Cancel"), QStringLiteral("Save") },
                &stage.root()));
    });
    scenes.add(QStringLiteral("profiles-ini-preview"), [](ScreenshotStage &stage) {
        showConnections(stage, true);
        captureDialog(stage,
            new TextPreviewDialog(QStringLiteral("Config .ini preview"),
                QStringLiteral("[nas-sftp]\ntype = sftp\nhost = 192.168.1.10\nuser = backup\nport = 22\n"
                               "pass = 8Vq1mZk3-obscured-sample\n"),
                &stage.root()));
    });

    scenes.add(QStringLiteral("provider-chooser"), [](ScreenshotStage &stage) {
        showConnections(stage, true);
        captureDialog(stage, new ProviderChooserDialog(sceneHost(), &stage.root()));
    });
    scenes.add(QStringLiteral("rclone-config-import"), [](ScreenshotStage &stage) {
        showConnections(stage, true);
        auto *dialog = new RcloneConfigImportDialog(sceneHost(), &stage.root());
        dialog->textField()->setPlainText(
            QStringLiteral("[backup]\ntype = webdav\nurl = https://dav.example.com\n"));
        captureDialog(stage, dialog);
    });
    scenes.add(QStringLiteral("rclone-backend-sftp"), [](ScreenshotStage &stage) {
        showConnections(stage, true);
        auto *dialog = new RcloneBackendFormDialog(QStringLiteral("sftp"), sceneHost(), &stage.root());
        dialog->field(QStringLiteral("host"))->setText(QStringLiteral("192.168.1.10"));
        dialog->field(QStringLiteral("pass"))->setText(QStringLiteral("sample"));
        captureDialog(stage, dialog);
    });
    scenes.add(QStringLiteral("rclone-backend-protondrive"), [](ScreenshotStage &stage) {
        showConnections(stage, true);
        auto *dialog = new RcloneBackendFormDialog(QStringLiteral("protondrive"), sceneHost(), &stage.root());
        dialog->field(QStringLiteral("username"))->setText(QStringLiteral("not-an-address"));
        dialog->validateBackendForm();
        captureDialog(stage, dialog);
    });
    scenes.add(QStringLiteral("rclone-web-login"), [](ScreenshotStage &stage) {
        showConnections(stage, true);
        // Shown without starting the sign-in: no browser, no rclone.
        captureDialog(stage, new WebLoginWaitDialog(QStringLiteral("drive"), sceneHost(), &stage.root()));
    });

    scenes.add(QStringLiteral("logins3"), [](ScreenshotStage &stage) { showConnectForm(stage); });
    scenes.add(QStringLiteral("logins3-errors"), [](ScreenshotStage &stage) {
        S3ConnectForm *form = showConnectForm(stage);
        form->keyIdField()->setText(QStringLiteral("AKIAEXAMPLE"));
        form->secretField()->setText(QStringLiteral("sample-secret"));
        form->endpointField()->setText(QStringLiteral("ftp://192.168.1.10"));
        form->bucketField()->setText(QStringLiteral("team-archive"));
        form->state().addFieldErrors({ { QStringLiteral("endpoint"),
            QStringLiteral("Invalid endpoint. Format: 's3.eu-central-1.amazonaws.com' or "
                           "'https://192.168.1.10:9000'") } });
        form->validate();
    });
    scenes.add(QStringLiteral("logins3-reuse"), [](ScreenshotStage &stage) {
        S3ConnectForm *form = showConnectForm(stage, ScreenshotStage::sampleS3Profile());
        form->state().toggleShowSecret();
    });
    scenes.add(QStringLiteral("logins3-bucket-chooser"), [](ScreenshotStage &stage) {
        S3ConnectForm *form = showConnectForm(stage, ScreenshotStage::sampleS3Profile());
        captureDialog(stage,
            new BucketChooserDialog({ QStringLiteral("team-archive"), QStringLiteral("photos-2025"),
                                        QStringLiteral("build-cache") },
                form->state(), form));
    });
    scenes.add(QStringLiteral("logins3-create-bucket"), [](ScreenshotStage &stage) {
        S3ConnectForm *form = showConnectForm(stage, ScreenshotStage::sampleS3Profile());
        captureDialog(stage, new CreateBucketDialog(form->state(), form));
    });
    scenes.add(QStringLiteral("logins3-custom-region"), [](ScreenshotStage &stage) {
        S3ConnectForm *form = showConnectForm(stage, ScreenshotStage::sampleS3Profile());
        captureDialog(stage, new CustomRegionDialog(form->state(), form));
    });

    scenes.add(QStringLiteral("buckets-create"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        auto *page = new BucketsPage(sceneHost());
        page->state().setBuckets(
            { { QDateTime::currentDateTimeUtc().addDays(-400), QStringLiteral("quarn-5f2c"), true } });
        stage.showInPageArea(page);
        QObject::connect(page, &BucketsPage::dialogOpened, page,
            [&stage](QDialog *dialog) { stage.captureDialog(dialog); });
        page->createBucketOnBucketsPage();
    });
    scenes.add(QStringLiteral("buckets"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        auto *page = new BucketsPage(sceneHost());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        page->state().setBuckets({ { now.addDays(-400), QStringLiteral("quarn-5f2c"), true },
            { now.addDays(-12), QStringLiteral("shared-projects"), false },
            { now.addSecs(-3 * 3600), QStringLiteral("camera-uploads"), false } });
        stage.showInPageArea(page);
    });
}

} // namespace halvane
