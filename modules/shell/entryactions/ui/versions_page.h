#pragma once

#include "shell/entryactions/versions_state.h"

#include <QWidget>

#include <memory>

class QListView;
class QMenu;
class QStackedWidget;

namespace halvane {

class BrowserController;
class PageAppBar;
class StorageOperations;
class VersionsListModel;

// Every version and delete marker of one key, newest first; each row opens the version sheet.
class VersionsPage : public QWidget
{
    Q_OBJECT

public:
    VersionsPage(
        QString key, StorageProfile profile, VersionsState::Lister lister = {}, QWidget *parent = nullptr);
    ~VersionsPage() override;

    VersionsState *state() const { return m_state; }
    QListView *list() const { return m_list; }
    PageAppBar *appBar() const { return m_bar; }
    // The version sheet of a row, with the actions its rules allow.
    QMenu *versionActionsMenu(int row);

private:
    void refresh();

    BrowserController *m_browser;
    VersionsState *m_state;
    PageAppBar *m_bar;
    QStackedWidget *m_body;
    QWidget *m_spinner;
    QWidget *m_error = nullptr;
    QListView *m_list;
    VersionsListModel *m_model;
};

} // namespace halvane
