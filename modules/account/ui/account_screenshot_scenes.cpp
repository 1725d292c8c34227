#include "account/ui/storage_ready_dialog.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "shell/ui/window/root_window.h"

#include <QLineEdit>
#include <QPushButton>

namespace halvane {

namespace {

// A notice box that has never been answered.
class EmptyInfoBox : public TestAccountInfoBox
{
public:
    std::optional<QString> read(const QString &) const override { return std::nullopt; }
    void write(const QString &, const QString &) override { }
};

} // namespace

void registerAccountScreenshotScenes(ScreenshotScenes &scenes)
{
    for (const char *route : { "login", "register", "forgot", "password-change" }) {
        scenes.add(QString::fromLatin1(route), [route](ScreenshotStage &stage) {
            stage.setProfile(std::nullopt);
            stage.navigate(QStringLiteral("/") + QString::fromLatin1(route));
        });
    }
    scenes.add(QStringLiteral("login-errors"), [](ScreenshotStage &stage) {
        stage.setProfile(std::nullopt);
        stage.navigate(QStringLiteral("/login"));
        if (auto *email = stage.root().findChild<QLineEdit *>(QStringLiteral("emailEdit")))
            email->setText(QStringLiteral("not-an-address"));
        if (auto *button = stage.root().findChild<QPushButton *>(QStringLiteral("mainButton")))
            button->click();
    });
    scenes.add(QStringLiteral("mfa-verify"), [](ScreenshotStage &stage) {
        stage.setProfile(std::nullopt);
        stage.navigate(QStringLiteral("/mfa/verify"));
    });
    scenes.add(QStringLiteral("storage-ready"), [](ScreenshotStage &stage) {
        stage.setProfile(ScreenshotStage::sampleHostedProfile());
        stage.navigate(QStringLiteral("/"));
        static StorageReadyNotice notice(std::make_shared<EmptyInfoBox>());
        auto *dialog = new StorageReadyDialog(notice, QStringLiteral("user"), &stage.root());
        dialog->show();
        stage.captureDialog(dialog);
    });
}

} // namespace halvane
