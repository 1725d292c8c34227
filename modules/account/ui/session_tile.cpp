/*
 * Builds one row of the sessions list from a session, the id of the current session and a time
 * passed in. Everything is set once in the constructor, so the relative times stay as they were
 * until a new tile is made. The row deletes nothing itself: its button emits deleteRequested with
 * the session id, and the receiver does the work.
 */
#include "account/ui/session_tile.h"

#include "account/ui/account_page_helpers.h"
#include "profiles/ui/s3/buckets_page.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

QColor currentRowColor(const QPalette &palette)
{
    // Lightness runs from 0 to 255. A black window (0) gets the lighter green and a white one
    // (255) the darker, so the text stands out on both.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return dark ? QColor(0x81, 0xc7, 0x84) : QColor(0x2e, 0x7d, 0x32);
}

SessionTile::SessionTile(int index, const AccountSession &session, const QString &currentSessionId,
    const QDateTime &now, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_current(session.id == currentSessionId)
{
    setObjectName(QStringLiteral("SessionTile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    // The index starts at 0, so the first row reads "Session #1". The number is only the place in
    // the list; the tooltip carries the real id.
    m_title = selectableLabel(QStringLiteral("Session #%1").arg(index + 1), this, true);
    m_title->setToolTip(QStringLiteral("ID: ") + session.id);
    titleRow->addWidget(m_title);
    const QColor green = currentRowColor(palette());
    // Any other level leaves m_mark null, so users of twoFactorMark() must check it.
    if (session.aal == QLatin1String("aal2")) {
        m_mark = new QLabel(this);
        m_mark->setObjectName(QStringLiteral("twoFactorMark"));
        m_mark->setPixmap(
            svgTintedIcon(QStringLiteral(":/icons/account/shield.svg"), m_current ? green : QColor())
                .pixmap(16, 16));
        m_mark->setToolTip(QStringLiteral("2FA enabled session"));
        m_mark->setAccessibleName(QStringLiteral("2FA enabled session"));
        titleRow->addWidget(m_mark);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_subtitle = selectableLabel(QStringLiteral("User agent: ") + session.userAgent + QStringLiteral("\nIP: ")
            + session.ip + QStringLiteral("\nLast refreshed: ")
            + relativeTimeText(session.updatedAt.toDateTime(), now) + QStringLiteral("\nCreated: ")
            + relativeTimeText(session.createdAt.toDateTime(), now),
        this, false);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    if (m_current) {
        for (QLabel *label : { m_title, m_subtitle }) {
            QPalette tinted = label->palette();
            // WindowText is the role a label draws its text with; the other colours of its palette
            // are kept.
            tinted.setColor(QPalette::WindowText, green);
            label->setPalette(tinted);
        }
    }
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("deleteSessionButton"));
    m_delete->setIcon(svgIcon(QStringLiteral("delete")));
    m_delete->setToolTip(QStringLiteral("Delete session"));
    m_delete->setAccessibleName(QStringLiteral("Delete session"));
    m_delete->setAutoRaise(true);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    const QString id = session.id;
    connect(m_delete, &QToolButton::clicked, this, [this, id] { Q_EMIT deleteRequested(id); });
}

QString SessionTile::titleText() const
{
    return m_title->text();
}

QString SessionTile::subtitleText() const
{
    return m_subtitle->text();
}

} // namespace halvane
