#pragma once

#include "settings/ui/settings_context.h"

#include <QWidget>

namespace halvane {

// "/profile-settings": the sections of the current profile, by its kind; an empty page when no
// profile is current.
class ProfileSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileSettingsPage(const SettingsContext &context, QWidget *parent = nullptr);

    // The section class names shown, in order (dividers as "divider").
    QStringList shownItems() const;
    bool isEmptyPage() const { return m_empty; }

private:
    bool m_empty = true;
    QStringList m_items;
};

} // namespace halvane
