/*
 * Lays out the top of the drawer: a round avatar with a short storage label, beside the profile's
 * name and a second line. The texts are worked out once, in the constructor, so a changed profile
 * needs a new header.
 */
#include "shell/ui/window/drawer_profile_header.h"

#include "profiles/storage_profile.h"
#include "shell/shell_profile_kind.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

// Picks the name, second line and avatar text by the kind of profile. Missing optional values
// become empty texts, except a hosted profile's name, which falls back to a fixed label. Plain S3
// profiles leave the switch and take the last return, with bucket name and host.
DrawerProfileHeader::Texts DrawerProfileHeader::textsFor(const StorageProfile &profile)
{
    switch (shellProfileKind(profile)) {
    case ShellProfileKind::rclone:
        return { profile.rcloneRemoteName.value_or(QString()), profile.rcloneRemoteType.value_or(QString()),
            QStringLiteral("Rclone") };
    case ShellProfileKind::hosted:
        return { profile.profileName.value_or(QStringLiteral("Halvane account")),
            profile.managedUserEmail.value_or(QString()), QStringLiteral("S3") };
    case ShellProfileKind::s3:
        break;
    }
    return { profile.bucketName, profile.host.value_or(QString()), QStringLiteral("S3") };
}

DrawerProfileHeader::DrawerProfileHeader(const StorageProfile &profile, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("drawerProfileHeader"));
    const Texts texts = textsFor(profile);
    m_name = texts.name;
    m_second = texts.second;
    m_avatar = texts.avatar;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 12, 8, 12);
    row->setSpacing(12);
    auto *avatar = new QLabel(m_avatar, this);
    avatar->setObjectName(QStringLiteral("drawerProfileAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(48, 48);
    const QColor accent = palette().color(QPalette::Highlight);
    // "Rclone" is wider than "S3": the text shrinks until it fits inside the circle.
    QFont avatarFont = avatar->font();
    // Measured in bold because the style sheet draws it bold. The size drops by half a point until
    // the text takes at most 38 of the 48 pixels or the size is no longer above 6: from 10 points
    // it tries 9.5, 9, 8.5 and so on.
    avatarFont.setBold(true);
    qreal points = avatarFont.pointSizeF();
    while (points > 6 && QFontMetricsF(avatarFont).horizontalAdvance(m_avatar) > 38) {
        points -= 0.5;
        avatarFont.setPointSizeF(points);
    }
    avatar->setStyleSheet(QStringLiteral(
        "border-radius: 24px; background: %1; color: white; font-weight: bold; font-size: %2pt;")
                              .arg(accent.name())
                              .arg(points));
    row->addWidget(avatar);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *name = new QLabel(m_name, this);
    name->setObjectName(QStringLiteral("drawerProfileName"));
    QFont font = name->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    name->setFont(font);
    auto *second = new QLabel(m_second, this);
    second->setObjectName(QStringLiteral("drawerProfileSecond"));
    QPalette dim = second->palette();
    // The placeholder colour makes the second line quieter than the name.
    dim.setColor(QPalette::WindowText, dim.color(QPalette::PlaceholderText));
    second->setPalette(dim);
    for (auto *label : { name, second })
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(name);
    column->addWidget(second);
    row->addLayout(column, 1);
}

} // namespace halvane
