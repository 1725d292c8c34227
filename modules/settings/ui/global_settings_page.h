#pragma once

#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

// "/settings": System, Lock, Mount, View and, after a divider, Misc.
class GlobalSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit GlobalSettingsPage(const SettingsContext &context, QWidget *parent = nullptr);
};

} // namespace halvane
