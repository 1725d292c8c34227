#pragma once

#include "sharing/hosted_share_link.h"

#include <QFrame>

class QPushButton;

namespace halvane {

class SharingServices;

// One link of the links page: folder, id, file count, age, and "Copy link", "Open", "Delete".
class HostedShareLinkTile : public QFrame
{
    Q_OBJECT

public:
    HostedShareLinkTile(SharingServices &services, HostedShareLink link, QWidget *parent = nullptr);

    QString linkText() const { return m_linkText; }
    // The key could not be put into the link (it does not unwrap, or the profile has no key).
    bool keyMissing() const { return m_keyMissing; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    SharingServices &m_services;
    HostedShareLink m_link;
    QString m_linkText;
    bool m_keyMissing = false;
    QPushButton *m_copy = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_delete = nullptr;
};

// "Created: " and the age in words.
QString relativeAgeText(const QDateTime &then, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace halvane
