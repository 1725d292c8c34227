#pragma once

#include "browser/file_entry.h"
#include "transfers/opening/open_with_system.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QToolButton;

namespace halvane {

// The lower part of the fetch card: a bar and ":current of :total (:percentage%) loaded" for the
// bytes received so far; empty for an entry without a size above 0.
class FileFetchProgressLine : public QWidget
{
    Q_OBJECT

public:
    FileFetchProgressLine(const FileEntry &entry, QWidget *parent = nullptr);

    // The cumulative count of bytes received (for an encrypted object, before decryption).
    void setLoadedBytes(qint64 bytes);
    QString text() const;
    // The bar's value in percent; none when the line is empty.
    std::optional<int> barPercent() const;

private:
    std::optional<qint64> m_total;
    QProgressBar *m_bar = nullptr;
    QLabel *m_text = nullptr;
};

// The loading overlay's content while an entry is fetched for a preview or for opening: the
// type icon, the name with a close button that cancels, and the progress line.
class FileFetchProgressCard : public QWidget
{
    Q_OBJECT

public:
    FileFetchProgressCard(const FileEntry &entry, std::function<void()> onCancel, QWidget *parent = nullptr);

    FileFetchProgressLine *line() const { return m_line; }
    QToolButton *closeButton() const { return m_close; }
    QString nameText() const;

private:
    QLabel *m_name = nullptr;
    QToolButton *m_close = nullptr;
    FileFetchProgressLine *m_line = nullptr;
};

// Shows the card in the app-wide loading overlay; progress feeds it, close hides the overlay
// after the current frame. The form the opening flows take (OpenWithSystemServices).
OpenFetchCard showFileFetchProgressCard(const FileEntry &entry, std::function<void()> cancel);

} // namespace halvane
