/*
 * Shows one hosted share link with its details and buttons to copy, open or delete it. The
 * constructor works out the full link once, and the copy and open buttons reuse that text. If the
 * share key cannot be unwrapped, the link falls back to the plain share path and both icons turn
 * red. Deletion asks first and then goes through the links model of the services.
 */
#include "sharing/ui/hosted_share_link_tile.h"

#include "core/logging/logger.h"
#include "sharing/share_controllers.h"
#include "sharing/sharing_services.h"
#include "sharing/ui/share_ui_actions.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

QString relativeAgeText(const QDateTime &then, const QDateTime &now)
{
    // A time in the future, as from a clock that runs ahead, counts as zero seconds and reads
    // "just now".
    const qint64 seconds = std::max<qint64>(0, then.secsTo(now));
    // The divisions below drop the remainder, so 5400 seconds give "1 hour ago" and 7200 give "2
    // hours ago". Each threshold ensures that n is at least 1.
    const auto plural = [](qint64 n, const char *unit) {
        return QStringLiteral("%1 %2%3 ago")
            .arg(n)
            .arg(QString::fromLatin1(unit))
            .arg(n == 1 ? QString() : QStringLiteral("s"));
    };
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return plural(seconds / 60, "minute");
    if (seconds < 86400)
        return plural(seconds / 3600, "hour");
    if (seconds < 30 * 86400)
        return plural(seconds / 86400, "day");
    // A month counts as 30 days and a year as 365, so 364 days read "12 months ago" and 365 days
    // "1 year ago".
    if (seconds < 365 * 86400)
        return plural(seconds / (30 * 86400), "month");
    return plural(seconds / (365 * 86400), "year");
}

HostedShareLinkTile::HostedShareLinkTile(SharingServices &services, HostedShareLink link, QWidget *parent)
    : QFrame(parent)
    , m_services(services)
    , m_link(std::move(link))
{
    setFrameShape(QFrame::StyledPanel);
    const auto profile = m_services.currentProfile();
    if (!profile)
        return;
    // This path without a key is what remains when the key is missing or cannot be unwrapped.
    QString path = QStringLiteral("/link/") + m_link.shareId;
    // A share without a wrapped key needs no encryption key from the profile. One with a wrapped
    // key does, and without it the attempt is skipped and the key marked as missing.
    if (!m_link.wrappedShareKey || profile->encryptionKey) {
        try {
            path = hostedShareLinkPath(m_link.shareId, *profile, m_link.wrappedShareKey);
        } catch (const std::exception &) {
            m_keyMissing = true;
            // A share id opens the share: only its start goes to the log, as routes log none.
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .severe(QStringLiteral("Failed to decrypt wrapped share key. ID: ") + m_link.shareId.left(4)
                    + QStringLiteral("…"));
        }
    } else {
        m_keyMissing = true;
    }
    m_linkText = m_services.config().webAppOrigin + path;

    auto *layout = new QVBoxLayout(this);
    if (m_link.shareLocation)
        layout->addWidget(new QLabel(QStringLiteral("Folder: ") + *m_link.shareLocation, this));
    layout->addWidget(new QLabel(QStringLiteral("Share ID: ") + m_link.shareId, this));
    layout->addWidget(new QLabel(QStringLiteral("%1 file%2")
                                     .arg(m_link.numberOfFiles)
                                     .arg(m_link.numberOfFiles == 1 ? QString() : QStringLiteral("s")),
        this));
    auto *created = new QLabel(QStringLiteral("Created: ") + relativeAgeText(m_link.createdAt), this);
    created->setToolTip(m_link.createdAt.toLocalTime().toString(QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")));
    layout->addWidget(created);
    auto *buttons = new QHBoxLayout;
    // Red is the only sign of a missing key; the copy and open buttons stay enabled and use the
    // fallback path.
    const QColor iconColor = m_keyMissing ? QColor(Qt::red) : QColor();
    m_copy = new QPushButton(svgIcon(QStringLiteral("link"), iconColor), QStringLiteral("Copy link"), this);
    m_open = new QPushButton(svgIcon(QStringLiteral("share"), iconColor), QStringLiteral("Open"), this);
    m_delete = new QPushButton(svgIcon(QStringLiteral("delete")), QStringLiteral("Delete"), this);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_open);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);

    connect(m_copy, &QPushButton::clicked, this, [this] { copyShareLink(m_linkText); });
    connect(m_open, &QPushButton::clicked, this, [this] { launchUrlSafely(m_linkText); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        ConfirmDialogOptions options;
        options.icon = svgIcon(QStringLiteral("delete"));
        auto *dialog = new ConfirmDialog(QStringLiteral("Delete"),
            QStringLiteral("Would you like to delete the share link?"), QStringLiteral("Are you sure?"),
            options, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The handler captures the id and the services instead of the tile, and has the services
        // as its context, so the removal does not depend on the tile's members.
        const QString shareId = m_link.shareId;
        SharingServices *services = &m_services;
        connect(dialog, &QDialog::accepted, services, [services, shareId] {
            services->links()->removeShareLink(shareId).onFailed([](const std::exception &) {});
        });
        dialog->open();
    });
}

} // namespace halvane
