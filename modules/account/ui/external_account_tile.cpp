/*
 * Turns one storage profile into a row with a title, a subtitle, optional marks and an optional
 * menu. Two static functions derive the texts from the profile alone, and the constructor picks
 * the remaining parts once. The row does not follow later profile changes, so a changed profile
 * needs a new tile. Parts that do not apply stay null, and the getters in the header rely on that.
 */
#include "account/ui/external_account_tile.h"

#include "account/ui/account_page_helpers.h"
#include "account/ui/session_tile.h"
#include "profiles/profile_identity.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

QLabel *mark(const QString &icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(svgTintedIcon(icon).pixmap(16, 16));
    label->setToolTip(tip);
    label->setAccessibleName(tip);
    return label;
}

} // namespace

// The managed user id is tested first and so wins over a remote name. The last case falls back to
// the bucket name when the profile has no name.
QString ExternalAccountTile::titleFor(const StorageProfile &profile)
{
    if (profile.managedUserId)
        return QStringLiteral("Your account");
    if (profile.rcloneRemoteName)
        return profile.profileName.value_or(*profile.rcloneRemoteName);
    return profile.profileName.value_or(profile.bucketName);
}

// Uses the same order of tests as titleFor(), so both texts describe the same kind of profile.
QString ExternalAccountTile::subtitleFor(const StorageProfile &profile)
{
    if (profile.managedUserId)
        return profile.managedUserEmail.value_or(QString());
    if (profile.rcloneRemoteName)
        return profile.rcloneRemoteType.value_or(QStringLiteral("Unknown back-end type"));
    QString host = profile.host.value_or(QString());
    // Port 443 and an unset port add nothing to the host, while port 9000 appends ":9000".
    if (profile.port && *profile.port != 443)
        host += QStringLiteral(":%1").arg(*profile.port);
    return profile.keyId + u'\n' + host;
}

// The profile counts as current when the ids match, even if other fields differ. Without a current
// profile the result is false.
ExternalAccountTile::ExternalAccountTile(const StorageProfile &profile,
    const std::optional<StorageProfile> &current, std::function<void()> openSessions, QWidget *parent)
    : QWidget(parent)
    , m_current(current && profileId(*current) == profileId(profile))
{
    setObjectName(QStringLiteral("ExternalAccountTile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    auto *texts = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    m_title = selectableLabel(titleFor(profile), this, true);
    titleRow->addWidget(m_title);
    if (profile.managedUserId) {
        m_hostedMark = mark(QStringLiteral(":/icons/account/cloud.svg"), QStringLiteral("Hosted account"),
            QStringLiteral("hostedMark"), this);
        titleRow->addWidget(m_hostedMark);
    }
    // An unset remote type compares unequal to "crypt", so it needs no test of its own.
    if (profile.encryptionKey || profile.rcloneRemoteType == QLatin1String("crypt")) {
        m_encryptionMark = mark(QStringLiteral(":/icons/account/lock.svg"),
            QStringLiteral("End-to-end encrypted"), QStringLiteral("encryptionMark"), this);
        titleRow->addWidget(m_encryptionMark);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_subtitle = selectableLabel(subtitleFor(profile), this, false);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    if (m_current) {
        for (QLabel *label : { m_title, m_subtitle }) {
            // Each label's own palette is copied and only its text colour replaced, so its other
            // colours stay as they were.
            QPalette tinted = label->palette();
            tinted.setColor(QPalette::WindowText, currentRowColor(palette()));
            label->setPalette(tinted);
        }
    }
    // An empty openSessions leaves the button out, so there is no menu entry that could call an
    // empty function.
    if (profile.managedUserId && !profile.rcloneRemoteName && openSessions) {
        m_menu = new QToolButton(this);
        m_menu->setObjectName(QStringLiteral("accountMenuButton"));
        m_menu->setIcon(svgTintedIcon(QStringLiteral(":/icons/account/more.svg")));
        m_menu->setToolTip(QStringLiteral("More"));
        m_menu->setAccessibleName(QStringLiteral("More"));
        m_menu->setAutoRaise(true);
        m_menu->setPopupMode(QToolButton::InstantPopup);
        // setMenu() does not take ownership, so the button is made the parent and frees the menu.
        auto *menu = new QMenu(m_menu);
        menu->addAction(QStringLiteral("Sessions"), this, openSessions);
        menu->addSeparator();
        m_menu->setMenu(menu);
        row->addWidget(m_menu, 0, Qt::AlignVCenter);
    }
}

QString ExternalAccountTile::titleText() const
{
    return m_title->text();
}

QString ExternalAccountTile::subtitleText() const
{
    return m_subtitle->text();
}

} // namespace halvane
