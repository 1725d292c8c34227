#pragma once

#include "shell/entryactions/local_path_picker.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace halvane {

class LocalPickerEntriesModel;

// What "/file-browser" is pushed with: the four settings, and who gets the picked paths
// (nothing when the page was left with back).
struct LocalPickerRequest
{
    QVariantMap settings;
    std::function<void(const std::optional<QStringList> &)> onResult;
};

// A full page for picking local files or folders, one directory at a time.
class LocalPathPickerPage : public QWidget
{
    Q_OBJECT

public:
    explicit LocalPathPickerPage(LocalPickerRequest request,
        QList<LocalStorageRoot> roots = localStorageRoots(), QWidget *parent = nullptr);

    LocalPathPicker *picker() const { return m_picker; }
    QListView *list() const { return m_list; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *useDirectoryButton() const { return m_useDirectory; }
    QToolButton *finishButton() const { return m_finish; }
    QToolButton *deselectButton() const { return m_deselect; }
    QWidget *breadcrumbBar() const { return m_crumbs; }

    // A row's tap and its second gesture (double click / Space on a directory).
    void activateRow(int row);
    void secondActionOnRow(int row);
    // Back: up one level while below a storage root, else the page closes with nothing.
    void back();

Q_SIGNALS:
    void finished(const std::optional<QStringList> &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildBreadcrumbs();
    void close(const std::optional<QStringList> &paths);

    LocalPickerRequest m_request;
    LocalPathPicker *m_picker;
    LocalPickerEntriesModel *m_model;
    QToolButton *m_backButton;
    QWidget *m_crumbs;
    QHBoxLayout *m_crumbLayout;
    QToolButton *m_deselect;
    QToolButton *m_finish;
    QStackedWidget *m_body;
    QWidget *m_spinnerPage;
    QLabel *m_status;
    QLabel *m_statusIcon;
    QWidget *m_statusPage;
    QListView *m_list;
    QPushButton *m_useDirectory;
    bool m_closed = false;
};

} // namespace halvane
