#pragma once

#include "sync/ui/sync_ui_services.h"

#include <QDialog>
#include <QJsonObject>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace halvane {

class EmptyStateMessage;
class SyncTaskListCard;

// "Sync raw stats": rclone's "core/stats" reply as selectable JSON text.
class SyncRawStatsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SyncRawStatsDialog(const QJsonObject &stats, QWidget *parent = nullptr);
    QString statsText() const;

private:
    QPlainTextEdit *m_text;
};

// The page of "/sync": the stored tasks as cards, the raw statistics and "Configure new sync".
class SyncPage : public QWidget
{
    Q_OBJECT

public:
    explicit SyncPage(const SyncUiServices &services, QWidget *parent = nullptr);

    QToolButton *rawStatsButton() const { return m_rawStats; }
    QToolButton *newTaskButton() const { return m_newTask; }
    QList<SyncTaskListCard *> cards() const { return m_cards; }
    bool showsEmptyState() const;
    bool showsProgress() const;

    void openNewTaskDialog();
    void openRawStats();

private:
    void rebuild();

    SyncUiServices m_services;
    QToolButton *m_rawStats = nullptr;
    QToolButton *m_newTask = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_listHolder = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<SyncTaskListCard *> m_cards;
};

} // namespace halvane
