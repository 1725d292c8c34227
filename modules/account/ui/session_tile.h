#pragma once

#include "account/hosted_api_types.h"

#include <QDateTime>
#include <QWidget>

class QLabel;
class QToolButton;

namespace halvane {

// One row of the sessions page: "Session #N", the 2FA mark of an aal2 session, the user agent,
// address and times; the current session in green.
class SessionTile : public QWidget
{
    Q_OBJECT

public:
    SessionTile(int index, const AccountSession &session, const QString &currentSessionId,
        const QDateTime &now, QWidget *parent = nullptr);

    const AccountSession &session() const { return m_session; }
    bool isCurrent() const { return m_current; }
    QString titleText() const;
    QString subtitleText() const;
    // The 2FA mark, or null.
    QLabel *twoFactorMark() const { return m_mark; }
    QToolButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void deleteRequested(const QString &sessionId);

private:
    AccountSession m_session;
    bool m_current = false;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_mark = nullptr;
    QToolButton *m_delete = nullptr;
};

// The green of the current row: lighter on a dark palette.
QColor currentRowColor(const QPalette &palette);

} // namespace halvane
