// The connection screens' routes, and the shell's toasts, overlay, router and dialogs behind the
// app-wide host of those screens.
#include "profiles/storage_profile.h"
#include "profiles/ui/connection_screen_host.h"
#include "profiles/ui/list/connections_page.h"
#include "profiles/ui/s3/buckets_page.h"
#include "profiles/ui/s3/s3_connect_form.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"

#include <QFileDialog>
#include <QPromise>

#include <memory>

namespace halvane {

namespace {

ToastOptions toastOptions(int durationMs, const QString &actionLabel, const std::function<void()> &action)
{
    ToastOptions options;
    options.durationMs = durationMs;
    if (!actionLabel.isEmpty() && action)
        options.action = ToastAction { actionLabel, action };
    return options;
}

// Opens the dialog over its parent (the page) and completes with its answer when it closes. The
// page owns the dialog: a navigation that takes the page away closes it, and the answer is then
// cancelled, so nothing goes on over a page that is gone.
template <typename T>
QFuture<std::optional<T>> answerOf(QDialog *dialog, std::function<std::optional<T>()> answer)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [promise, answer] {
        promise->addResult(answer());
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

void fillShellHost(ConnectionScreenHost &host, std::function<QFuture<void>(const StorageProfile &)> remove)
{
    host.showToast
        = [](const QString &text, int durationMs, const QString &label, std::function<void()> action) {
              showToast(text, toastOptions(durationMs, label, action));
          };
    host.showErrorToast
        = [](const QString &text, int durationMs) { showErrorToast(text, toastOptions(durationMs, {}, {})); };
    host.showWarningToast
        = [](const QString &text, int durationMs, const QString &label, std::function<void()> action) {
              showWarningToast(text, toastOptions(durationMs, label, action));
          };
    host.showMessageBar = host.showToast;
    host.showLoadingOverlay = [](const QString &text) { showLoadingOverlay({ .message = text }); };
    host.hideLoadingOverlay = [] { hideLoadingOverlay(); };
    host.pushRoute = [](const QString &location, const std::any &extra) {
        if (AppRouter *router = AppRouter::instance())
            router->push(location, extra);
    };
    host.goToRoute = [](const QString &location, const std::any &extra) {
        if (AppRouter *router = AppRouter::instance())
            router->go(location, extra);
    };
    host.popToProfilesRoute = [] {
        AppRouter *router = AppRouter::instance();
        if (!router)
            return;
        while (router->canPop())
            router->pop();
        router->replace(QStringLiteral("/profiles"));
    };
    host.openUrl = [](const QUrl &url) { launchUrlSafely(url.toString()); };
    host.confirm
        = [](QWidget *parent, const QString &title, const QString &message, const QString &confirmLabel) {
              auto *dialog = new ConfirmDialog(confirmLabel, message, title, {}, parent);
              return answerOf<bool>(dialog, [dialog] { return dialog->answer(); });
          };
    // The account feature's removal of a hosted row, as the composition root hands it over.
    host.removeHostedProfile = [remove](const StorageProfile &profile) {
        return remove ? remove(profile) : QtFuture::makeReadyFuture();
    };
    host.pickFile = [](QWidget *parent) {
        auto *dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFile);
        return answerOf<QString>(dialog, [dialog]() -> std::optional<QString> {
            const QStringList files = dialog->selectedFiles();
            if (dialog->result() != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
                return std::nullopt;
            return files.first();
        });
    };
}

} // namespace

void registerConnectionRoutes(RouteTable &table, const AppServices &services)
{
    fillShellHost(ConnectionScreenHost::instance(), services.shell.removeProfileAndSignOut);
    table.registerPage(QStringLiteral("/profiles"), [](const RouteMatch &) { return new ConnectionsPage; });
    table.registerPage(
        QStringLiteral("/logins3"),
        [](const RouteMatch &match) {
            // "Reuse connection details" hands over the row's profile; a plain visit has none.
            std::optional<StorageProfile> input;
            if (const auto *profile = std::any_cast<StorageProfile>(&match.extra))
                input = *profile;
            return new S3ConnectForm(input);
        },
        RouteOptions { .showsNavigation = false });
    table.registerPage(QStringLiteral("/buckets"), [](const RouteMatch &) { return new BucketsPage; });
}

} // namespace halvane
