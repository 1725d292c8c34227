#pragma once

#include "shell/ui/pages/empty_state_message.h"

#include <functional>

namespace halvane {

class DisplayError;

// The words and the action for a failed load, first matching row winning: no connection,
// time-out, hosted session expired, rclone sign-in expired ("Reauthenticate" when a sign-in is
// given, else the retry), anything else.
EmptyStateOptions loadErrorState(const DisplayError &error, std::function<void()> retry, bool compact,
    bool currentProfileHosted, std::function<void()> reauthenticate = {});

// The empty-state view of a failed load; reads whether the current profile is hosted.
class LoadErrorView : public EmptyStateMessage
{
    Q_OBJECT

public:
    LoadErrorView(const DisplayError &error, std::function<void()> retry = {}, bool compact = false,
        QWidget *parent = nullptr, std::function<void()> reauthenticate = {});
};

} // namespace halvane
