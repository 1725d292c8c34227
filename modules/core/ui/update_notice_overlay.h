#pragma once

#include "core/update/update_notice.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace halvane {

class ConfettiBurst;

// The "New version" notice laid over the whole window: a dimmed barrier and a centred dialog
// (at most 450 px wide, 90 % of the window) with a short confetti burst. It is an overlay of the
// window, not a page, so navigating leaves it in place.
class UpdateNoticeOverlay : public QWidget, public NewVersionNoticeView
{
    Q_OBJECT

public:
    // Registers itself as the notice's view.
    UpdateNoticeOverlay(UpdateNotice *notice, QWidget *window);
    ~UpdateNoticeOverlay() override;

    void showNotice(const QString &installedVersion, const QString &serverVersion) override;
    void hideNotice() override;

    QString titleText() const;
    QString bodyText() const;
    QPushButton *getNewVersionButton() const { return m_getButton; }
    QPushButton *changelogButton() const { return m_changelogButton; }
    QPushButton *acknowledgeButton() const { return m_acknowledgeButton; }
    bool confettiPlaying() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutDialog();

    QPointer<UpdateNotice> m_notice;
    QPointer<QWidget> m_window;
    QFrame *m_dialog = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    QPushButton *m_getButton = nullptr;
    QPushButton *m_changelogButton = nullptr;
    QPushButton *m_acknowledgeButton = nullptr;
    ConfettiBurst *m_confetti = nullptr;
};

} // namespace halvane
