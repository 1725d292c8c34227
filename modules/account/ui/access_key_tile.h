#pragma once

#include "account/hosted_api_types.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace halvane {

// One row of the API keys page: the key id, its name, bucket, access and age; never its
// secret. The delete button asks the page to delete the key.
class AccessKeyTile : public QWidget
{
    Q_OBJECT

public:
    AccessKeyTile(const HostedAccessKey &key, const QDateTime &now, QWidget *parent = nullptr);

    const HostedAccessKey &key() const { return m_key; }
    QString titleText() const;
    QString subtitleText() const;
    QToolButton *deleteButton() const { return m_delete; }

    // The subtitle's lines for a key at that moment.
    static QString subtitleFor(const HostedAccessKey &key, const QDateTime &now);

Q_SIGNALS:
    void deleteRequested(const QString &accessKeyId);

private:
    HostedAccessKey m_key;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_delete = nullptr;
};

} // namespace halvane
