#pragma once

#include "browser/toast_kind.h"
#include "shell/text_params.h"

#include <QColor>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace halvane {

struct ToastAction
{
    QString label;
    std::function<void()> run;
};

struct ToastOptions
{
    int durationMs = 4000;
    std::optional<ToastAction> action;
    std::optional<QColor> background;
    std::optional<QColor> textColor;
    // Names the action the toast reports on ("rename", "upload"...). A later toast that is not an
    // error does not cover an error toast of the same origin; it waits until that one is gone.
    QString origin;
};


// The snack bar at the bottom of the window: one toast at a time, a new one hides the current.
class ToastHost : public QWidget
{
    Q_OBJECT

public:
    // Lays itself over the bottom of the window; the first host made is the app-wide one.
    explicit ToastHost(QWidget *window);
    ~ToastHost() override;

    static ToastHost *instance();

    void showToast(ToastKind kind, const QString &text, const ToastOptions &options);
    void hideToast();

    bool isShowing() const { return isVisible(); }
    QString text() const;
    ToastKind kind() const { return m_kind; }
    QPushButton *actionButton() const { return m_action; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void showNow(ToastKind kind, const QString &text, const ToastOptions &options);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_bar;
    QLabel *m_label = nullptr;
    QPushButton *m_action = nullptr;
    QTimer *m_timer = nullptr;
    ToastKind m_kind = ToastKind::plain;
    QString m_origin;
    QColor m_background;
    std::function<void()> m_actionRun;
    // A toast held back behind an error of its origin.
    struct Pending
    {
        ToastKind kind;
        QString text;
        ToastOptions options;
    };
    std::optional<Pending> m_pending;
};

// The app-wide toasts. Without a window (background work, tests) they are only logged.
void showToast(const QString &text, const ToastOptions &options = {});
// Logs "Error prompt: " + text at SEVERE on "instance" first, then shows it on red.
void showErrorToast(const QString &text, const ToastOptions &options = {});
// Logs "Warning prompt: " + text at WARNING on "instance" first, then shows it on yellow.
void showWarningToast(const QString &text, const ToastOptions &options = {});
// The text with its ":name" placeholders filled.
void showPlainToast(const QString &text, const TextParams &params = {}, const ToastOptions &options = {});
// The card toast with an alert icon, 3 s at the bottom of the window.
void showBottomToast(const QString &text);

// Reports an action's outcome once it is known: the success text only after the work
// succeeded, else an error toast with failurePrefix + the error's text. Both carry the origin.
void showOutcomeToast(QFuture<void> work, QObject *context, const QString &successText,
    const QString &failurePrefix, const ToastOptions &options = {});

// The tray's idle step once no transfer or sync has run for a while: both transfer status texts
// become empty and the toast on screen, if any, is hidden. TrayProgress's clearProgressTexts
// and hideProgressBar hooks call it.
void resetIdleTransferStatus();

} // namespace halvane
