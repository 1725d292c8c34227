#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace halvane {

struct ShellActions;
struct StorageProfile;
class LoadingSpinner;

// The drawer's storage figures: the quota or "Storage", the age of the figures, a refresh
// button (a spinner while the statistics load), a usage bar coloured by how full it is, and up
// to three lines of figures. The refresh and "Click to fetch stats" are there only when the
// actions have a statistics fetch.
class StorageUsageTile : public QWidget
{
    Q_OBJECT

public:
    explicit StorageUsageTile(
        const StorageProfile &profile, const ShellActions *actions = nullptr, QWidget *parent = nullptr);

    QString headingText() const;
    QStringList lineTexts() const;
    QProgressBar *bar() const { return m_bar; }
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *fetchHintButton() const { return m_fetchHint; }

    void refresh();

Q_SIGNALS:
    void closeDrawerRequested();

private:
    QLabel *m_heading = nullptr;
    QList<QLabel *> m_lines;
    QProgressBar *m_bar = nullptr;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_fetchHint = nullptr;
    const ShellActions *m_actions = nullptr;
    LoadingSpinner *m_spinner = nullptr;
};

// "just now", "5 minutes ago", "3 hours ago", "2 days ago".
QString relativeAgeText(qint64 seconds);

} // namespace halvane
