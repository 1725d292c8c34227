#pragma once

#include "profiles/storage_profile.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace halvane {

// One storage profile as an account row: hosted, rclone or S3, with the hosted and encryption
// marks; the current profile in green. A hosted profile's menu opens its sessions.
class ExternalAccountTile : public QWidget
{
    Q_OBJECT

public:
    ExternalAccountTile(const StorageProfile &profile, const std::optional<StorageProfile> &current,
        std::function<void()> openSessions, QWidget *parent = nullptr);

    QString titleText() const;
    QString subtitleText() const;
    bool isCurrent() const { return m_current; }
    bool showsHostedMark() const { return m_hostedMark != nullptr; }
    bool showsEncryptionMark() const { return m_encryptionMark != nullptr; }
    QToolButton *menuButton() const { return m_menu; }

    static QString titleFor(const StorageProfile &profile);
    static QString subtitleFor(const StorageProfile &profile);

private:
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_hostedMark = nullptr;
    QLabel *m_encryptionMark = nullptr;
    QToolButton *m_menu = nullptr;
    bool m_current = false;
};

} // namespace halvane
