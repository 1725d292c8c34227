#pragma once

#include <QWidget>

#include <functional>

#include <optional>

class QListView;
class QPushButton;

namespace halvane {

class LogRecordsModel;
class PageAppBar;

// "/logs" and "/logs/:loggerName": the log records newest first (one logger's when a name is
// given), "Clear logs" and "Share logs". Double-clicking the title shows rclone's version; a
// middle click on it runs the home-folder check.
class LogsPage : public QWidget
{
    Q_OBJECT

public:
    explicit LogsPage(std::optional<QString> loggerName = std::nullopt, QWidget *parent = nullptr);

    const std::optional<QString> &loggerName() const { return m_loggerName; }
    // The developer check's tray icon change; without it the check only reports the path.
    void setTrayIconAction(std::function<void(const QString &path)> action)
    {
        m_setTrayIcon = std::move(action);
    }
    LogRecordsModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *shareButton() const { return m_share; }

    // Reads the table (all rows, or the logger's) and shows them; done once when the page opens.
    void loadLogRecords();
    // Deletes every row of the table, whatever the logger, then empties the list.
    void clearAllLogs();
    // "Clear logs": asks first, since the rows of every logger go and cannot come back.
    void confirmClearLogs();
    void showRcloneVersion();
    void homeFolderTest();

Q_SIGNALS:
    void recordsLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<QString> m_loggerName;
    std::function<void(const QString &path)> m_setTrayIcon;
    PageAppBar *m_bar = nullptr;
    LogRecordsModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_share = nullptr;
};

// Writes the CSV of the table's rows (only the logger's when a name is given) into the
// Downloads folder as "halvane_log_<yyyyMMdd_HHmmssSSS>.csv".
void exportLogsCsv(const std::optional<QString> &loggerName);

} // namespace halvane
