#pragma once

#include "s3/checks/connection_check_ui.h"

#include <QFuture>
#include <QString>
#include <QUrl>

#include <any>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace halvane {

class ProfileController;
struct StorageProfile;

// What the connection screens use of the app around them: the toasts and the loading overlay of
// the shell, its router, the URL launcher, the file picker and the profile controller. The shell
// fills the app-wide instance at start-up; tests fill their own. Unset functions are skipped
// (a confirmation then counts as declined). Everything is called on the UI thread.
struct ConnectionScreenHost
{
    using Action = std::function<void()>;

    std::function<void(const QString &text, int durationMs, const QString &actionLabel, Action action)>
        showToast;
    // Logs "Error prompt: " and the text, then shows it.
    std::function<void(const QString &text, int durationMs)> showErrorToast;
    // Logs "Warning prompt: " and the text, then shows it.
    std::function<void(const QString &text, int durationMs, const QString &actionLabel, Action action)>
        showWarningToast;
    std::function<void(const QString &text)> showLoadingOverlay;
    std::function<void()> hideLoadingOverlay;
    // A bar of the connection check (with an optional action).
    std::function<void(const QString &text, int durationMs, const QString &actionLabel, Action action)>
        showMessageBar;

    std::function<void(const QString &location, const std::any &extra)> pushRoute;
    std::function<void(const QString &location, const std::any &extra)> goToRoute;
    // Closes every route above the bottom one, then replaces it with "/profiles".
    std::function<void()> popToProfilesRoute;

    std::function<void(const QUrl &url)> openUrl;
    // True for the confirm button, false for cancel, none when dismissed. The dialog opens over
    // the parent and never waits in a loop of its own; it closes with the parent, and the answer
    // is then cancelled.
    std::function<QFuture<std::optional<bool>>(
        QWidget *parent, const QString &title, const QString &message, const QString &confirmLabel)>
        confirm;
    // One picked file's path, none when nothing was picked; opened and closed as `confirm`.
    std::function<QFuture<std::optional<QString>>(QWidget *parent)> pickFile;

    // Signs the hosted account out before its row is removed (the account's own call).
    std::function<QFuture<void>(const StorageProfile &profile)> logoutFromHostedService;
    // The account's whole removal of a hosted profile (sign-out included); when set it replaces
    // the sign-out and the removal here for hosted rows.
    std::function<QFuture<void>(const StorageProfile &profile)> removeHostedProfile;

    ProfileController *profiles = nullptr;
    // Pages read their content (rclone configuration, bucket list) when they open; the
    // screenshot scenes fill sample content instead.
    bool loadOnOpen = true;
    // Opens the root listing after a new connection became current; unset: goToRoute("/").
    std::function<void()> openRoot;

    // The process's instance.
    static ConnectionScreenHost &instance();

    void toast(const QString &text, int durationMs = 4000, const QString &actionLabel = {},
        Action action = {}) const;
    void errorToast(const QString &text, int durationMs = 4000) const;
    void warningToast(const QString &text, int durationMs = 4000, const QString &actionLabel = {},
        Action action = {}) const;
    void overlay(const QString &text) const;
    void hideOverlay() const;
    void push(const QString &location, const std::any &extra = {}) const;
    void go(const QString &location, const std::any &extra = {}) const;
    void open(const QUrl &url) const;
    ProfileController &controller() const;
    void openRootListing() const;
    // Stores and selects the profile, then opens the root listing.
    QFuture<void> switchToNewProfile(const StorageProfile &profile) const;

    // The same surface in the form the connection check takes.
    ConnectionCheckUi checkUi() const;
};

// The context of a continuation that may finish after its page has gone (a page closed while its
// load runs): the application object on the UI thread. The continuation checks its page itself.
QObject *pageOutlivingContext();

// The product's documentation site and the maker's website, with a path.
QUrl documentationUrl(const QString &path);
QUrl websiteUrl(const QString &path);

} // namespace halvane
