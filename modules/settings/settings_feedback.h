#pragma once

#include <QString>

#include <functional>

namespace halvane {

// What the settings' state objects tell the user and ask of the open listing, bound by the
// screens to the shell's toasts and the browser; unset members do nothing.
struct SettingsFeedback
{
    std::function<void(const QString &text, int durationMs)> toast;
    std::function<void(const QString &text)> errorToast;
    std::function<void(const QString &text, int durationMs)> warningToast;
    std::function<void()> reloadListing;

    void showToast(const QString &text, int durationMs = 0) const
    {
        if (toast)
            toast(text, durationMs);
    }
    void showErrorToast(const QString &text) const
    {
        if (errorToast)
            errorToast(text);
    }
    void showWarningToast(const QString &text, int durationMs = 0) const
    {
        if (warningToast)
            warningToast(text, durationMs);
    }
    void reload() const
    {
        if (reloadListing)
            reloadListing();
    }
};

} // namespace halvane
