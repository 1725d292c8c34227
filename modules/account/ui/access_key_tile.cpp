#include "account/ui/access_key_tile.h"

#include "account/ui/account_page_helpers.h"
#include "profiles/ui/s3/buckets_page.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

AccessKeyTile::AccessKeyTile(const HostedAccessKey &key, const QDateTime &now, QWidget *parent)
    : QWidget(parent)
    , m_key(key)
{
    setObjectName(QStringLiteral("AccessKeyTile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = selectableLabel(key.accessKeyId, this, true);
    m_subtitle = selectableLabel(subtitleFor(key, now), this, false);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("deleteKeyButton"));
    m_delete->setIcon(svgIcon(QStringLiteral("delete")));
    m_delete->setToolTip(QStringLiteral("Delete key"));
    m_delete->setAccessibleName(QStringLiteral("Delete key"));
    m_delete->setAutoRaise(true);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    const QString id = key.accessKeyId;
    connect(m_delete, &QToolButton::clicked, this, [this, id] { Q_EMIT deleteRequested(id); });
}

QString AccessKeyTile::titleText() const
{
    return m_title->text();
}

QString AccessKeyTile::subtitleText() const
{
    return m_subtitle->text();
}

QString AccessKeyTile::subtitleFor(const HostedAccessKey &key, const QDateTime &now)
{
    QStringList lines;
    if (key.keyName && !key.keyName->isEmpty())
        lines << QStringLiteral("Key name: ") + *key.keyName;
    if (key.bucketName)
        lines << QStringLiteral("Bucket name: ") + *key.bucketName;
    if (key.accessType) {
        QString name = enumToName(*key.accessType);
        name[0] = name[0].toUpper();
        lines << QStringLiteral("Access: ") + name;
    }
    lines << QStringLiteral("Created: ") + relativeTimeText(key.createdAt.toDateTime(), now);
    return lines.join(u'\n');
}

} // namespace halvane
