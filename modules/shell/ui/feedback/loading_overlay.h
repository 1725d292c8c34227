#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace halvane {

struct LoadingOverlayOptions
{
    QString message = QStringLiteral("Please wait...");
    // Shown in place of the spinner row; the overlay takes ownership.
    QWidget *customContent = nullptr;
    // Its window receives the overlay from now on; the root window until one is given.
    QWidget *context = nullptr;
};

// The single app-wide "Please wait..." overlay: a dimmed barrier over the whole window and a
// card with a spinner, the message and a close button that asks before force-closing.
// A second show while one is shown returns the same future; the first hide completes it for all.
QFuture<void> showLoadingOverlay(const LoadingOverlayOptions &options = {});
void hideLoadingOverlay();
bool loadingOverlayShown();

// The overlay's widget while it is on screen (tests, screenshots).
class LoadingOverlay;
LoadingOverlay *currentLoadingOverlay();

class LoadingOverlay : public QWidget
{
    Q_OBJECT

public:
    LoadingOverlay(QWidget *window, const LoadingOverlayOptions &options);

    QString message() const;
    QToolButton *closeButton() const { return m_close; }
    // The close button's prompt: the overlay steps aside while "Force close" is asked.
    void confirmForceClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_window;
    QWidget *m_card = nullptr;
    QLabel *m_message = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace halvane
