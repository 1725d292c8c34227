#pragma once

#include "browser/worker_failure.h"
#include "core/util/clock.h"
#include "settings/settings_feedback.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/while_alive.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace halvane {

class AppSettings;
struct StorageProfile;
class ProfileController;

// What the settings pages are given: the state they edit, the dialogs they open and the
// actions of other features they start. Unset actions leave their rows without effect.
struct SettingsContext
{
    ProfileController *controller = nullptr;
    AppSettings *settings = nullptr;
    SettingsDialogs *dialogs = nullptr;
    Clock *clock = &systemClock();

    QString rcloneCertPath;
    QString thumbnailCacheDir;
    QString fileCacheDir;

    std::function<void()> reloadListing;
    // The replication receiver of the browser: on or off.
    std::function<void(bool)> setReplication;
    std::function<void()> startMount;
    std::function<void()> stopMount;
    std::function<void()> forgetMountCache;
    // Starts sync scheduling after 1 s, or stops every task at once.
    std::function<void(bool)> setSyncProcess;
    // Asks the operating system's lock screen; the future gives whether the user passed.
    std::function<QFuture<bool>()> nativeUnlock;
    // Opens another route ("/logs").
    std::function<void(const QString &)> openRoute;
    // The hosted account's own section (user id, password, e-mail, 2FA, deletion) for the
    // hosted profile's page; not shown when unset.
    std::function<QWidget *(QWidget *parent)> hostedAccountSection;
    // The share links' custom-domain dialog for the profile; the row is not shown when unset.
    std::function<void(QWidget *parent, const StorageProfile &profile)> editCustomShareDomain;
};

// The toasts and listing reload of the context, shown over the widget.
SettingsFeedback feedbackFor(const SettingsContext &context, QWidget *widget);

// Shows the future's failure as an error toast (prefixed) over the widget while it lives.
template <typename T>
void showFailure(
    const SettingsContext &context, QWidget *widget, QFuture<T> future, const QString &prefix = {})
{
    QPointer<QWidget> guard(widget);
    SettingsDialogs *dialogs = context.dialogs;
    future.then(uiContext(), [guard, dialogs, prefix](QFuture<T> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            if (guard && dialogs)
                dialogs->errorToast(guard, prefix + failureText(std::current_exception()));
        }
    });
}

} // namespace halvane
