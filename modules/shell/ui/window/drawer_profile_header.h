#pragma once

#include <QWidget>

namespace halvane {

struct StorageProfile;

// The drawer's head: an avatar with the kind ("S3", "Rclone"), the name line and a second line.
class DrawerProfileHeader : public QWidget
{
    Q_OBJECT

public:
    explicit DrawerProfileHeader(const StorageProfile &profile, QWidget *parent = nullptr);

    QString nameLine() const { return m_name; }
    QString secondLine() const { return m_second; }
    QString avatarText() const { return m_avatar; }

    // The three texts for a profile, by its kind.
    struct Texts
    {
        QString name;
        QString second;
        QString avatar;
    };
    static Texts textsFor(const StorageProfile &profile);

private:
    QString m_name;
    QString m_second;
    QString m_avatar;
};

} // namespace halvane
