#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace halvane {

struct StorageProfile;
class LoadingSpinner;

// The drawer's storage figures: the quota or "Storage", the age of the figures, a refresh
// button (a spinner while the statistics load), a usage bar coloured by how full it is, and up
// to three lines of figures.
class StorageUsageTile : public QWidget
{
    Q_OBJECT

public:
    explicit StorageUsageTile(const StorageProfile &profile, QWidget *parent = nullptr);

    QString headingText() const;
    QStringList lineTexts() const;
    QProgressBar *bar() const { return m_bar; }
    QToolButton *refreshButton() const { return m_refresh; }

    void refresh();

Q_SIGNALS:
    void closeDrawerRequested();

private:
    QLabel *m_heading = nullptr;
    QList<QLabel *> m_lines;
    QProgressBar *m_bar = nullptr;
    QToolButton *m_refresh = nullptr;
    LoadingSpinner *m_spinner = nullptr;
};

// "just now", "5 minutes ago", "3 hours ago", "2 days ago".
QString relativeAgeText(qint64 seconds);

} // namespace halvane
