#pragma once

#include <QDialog>
#include <QFuture>
#include <QIcon>

#include <optional>

class QLabel;
class QPushButton;

namespace halvane {

struct ConfirmDialogOptions
{
    // std::nullopt: no cancel button at all.
    std::optional<QString> cancelLabel = QStringLiteral("Cancel");
    QIcon icon;
};

// The yes/no dialog: the icon and title, the message (web addresses open through
// launchUrlSafely), the cancel button and the confirm button. At most 450 px wide.
class ConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    ConfirmDialog(const QString &confirmLabel, const QString &message, const QString &title,
        const ConfirmDialogOptions &options, QWidget *parent = nullptr);

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString titleText() const;
    QString messageText() const { return m_messageText; }

    // True when confirmed, false when cancelled, none when closed otherwise (Escape, the window).
    std::optional<bool> answer() const { return m_answer; }

private:
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_title = nullptr;
    QString m_messageText;
    std::optional<bool> m_answer;
};

// Shows the dialog window-modal over the context's window (the root window when null) and
// completes with its answer.
QFuture<std::optional<bool>> showConfirmDialog(QWidget *context, const QString &confirmLabel,
    const QString &message, const QString &title, const ConfirmDialogOptions &options = {});

// The dialog shown by showConfirmDialog that is still open, if any (tests, screenshots).
ConfirmDialog *openConfirmDialog();

} // namespace halvane
