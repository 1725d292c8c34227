#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace halvane {

struct EmptyStateOptions
{
    QString title;
    QString message;
    // A picture asset; a path ending in "svg" is drawn as a vector picture.
    QString asset;
    // Wins over the asset.
    QIcon icon;
    std::function<void()> action;
    // "Refresh" when absent.
    std::optional<QString> actionLabel;
    // Only the message and, with an action, a refresh icon button.
    bool compact = false;
};

// The view of a list with nothing to show: picture, title, message and an optional button.
class EmptyStateMessage : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyStateMessage(const EmptyStateOptions &options, QWidget *parent = nullptr);

    QString titleText() const;
    QString messageText() const;
    // The raised button of the full layout, or null.
    QPushButton *actionButton() const { return m_button; }
    // The refresh icon of the compact layout, or null.
    QToolButton *refreshButton() const { return m_refresh; }
    bool isCompact() const { return m_compact; }
    // Whether the picture was drawn from a vector asset or icon.
    bool pictureIsVector() const { return m_pictureIsVector; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_button = nullptr;
    QToolButton *m_refresh = nullptr;
    bool m_compact = false;
    bool m_pictureIsVector = false;
};

} // namespace halvane
