#pragma once

#include "browser/file_entry.h"
#include "browser/listing_page_source.h"

#include <QFuture>
#include <QFileDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QBoxLayout;
class QPushButton;
class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace halvane {

class BreadcrumbBar;
class BrowserCommands;
class BrowserController;
class EntryClipboard;
class EntryListModel;
class EntryListingView;
class FileBrowserPage;
class ListingToolbar;

// What a listing page starts in other features, handed to it when it is made. An empty member
// is a feature this run does not have: the page leaves out the control that would start it.
struct FileBrowserPageServices
{
    // Queues uploads of local paths into a folder key (drops, picks) and shows its own failures.
    // The future gives the end-of-batch text; it has failed already when nothing could be queued
    // (a folder that cannot be listed).
    std::function<QFuture<QString>(const QStringList &paths, const QString &folderKey)> uploadLocalPaths;
    // The action sheet for entries of the page (a row's "more" button, the selection's "Actions").
    std::function<void(FileBrowserPage &page, const FileEntryList &entries)> showEntryActions;
    // Opening a folder closes the transfers panel.
    std::function<void()> closeTransfersPanel;
    // Makes the transfers panel over the listing layer (it keeps itself at the layer's bottom).
    std::function<QWidget *(QWidget *layer)> makeTransfersPanel;
    // Sends the report of an opened share; share-id pages show "Report this content" only with it.
    std::function<void(QWidget *context, const ListingPageSource &page)> reportSharedContent;
    // The load-error view's "Reauthenticate" for an rclone remote whose sign-in expired.
    std::function<void()> reauthenticateRcloneRemote;
};

// The screen of a root or folder listing: the bar by mode (target, selection, browse), the
// listing toolbar, the entries in the chosen layout or the empty / error view, and the target
// mode's footer buttons. Files dragged in from the system upload into the page's folder.
class FileBrowserPage : public QWidget
{
    Q_OBJECT

public:
    FileBrowserPage(std::shared_ptr<ListingPageSource> page, BrowserController *browser, EntryClipboard *clipboard,
        QWidget *parent = nullptr);
    FileBrowserPage(std::shared_ptr<ListingPageSource> page, BrowserController *browser,
        EntryClipboard *clipboard, FileBrowserPageServices services, QWidget *parent = nullptr);
    ~FileBrowserPage() override;

    const std::shared_ptr<ListingPageSource> &page() const { return m_page; }
    BrowserCommands &commands() const { return *m_commands; }
    EntryListModel *model() const { return m_model; }
    EntryListingView *listingView() const { return m_view; }
    ListingToolbar *toolbar() const { return m_toolbar; }
    BreadcrumbBar *breadcrumbBar() const { return m_breadcrumb; }
    QWidget *topBar() const { return m_topBar; }
    // The widget the body shows now: the view, the empty folder view, the error view or a blank.
    QWidget *bodyWidget() const;
    // The window width the grid's columns follow; the top-level window's unless set (tests).
    void setWindowWidthForGrid(int width);

    // Starts the first load; pages made for screenshots and tests fill their source instead.
    void startBrowsing();
    // Applies the controller's, clipboard's and settings' state again.
    void refreshFromState();
    // Pages with a bar of their own (search) show only the listing body.
    void setBarsShown(bool shown);
    // Buttons a page kind adds to the browse bar before "Manage accounts" (the trash's clean-up);
    // called again each time the bars are rebuilt.
    void setBrowseBarActions(std::function<QList<QWidget *>(QWidget *bar)> make);

    void openEntryFromTile(const FileEntryPtr &entry);
    // Local paths dropped from the system or handed to the page: uploaded into its folder. False
    // when nothing could be queued (the failure is shown already).
    bool uploadLocalPaths(const QStringList &paths);
    const FileBrowserPageServices &services() const { return m_services; }
    // The panel over the listing; none without a transfers panel service.
    QWidget *transfersPanel() const { return m_transfersPanel; }
    QPushButton *reportButton() const { return m_report; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuildBars();
    QWidget *buildBrowseBar();
    QWidget *buildSelectionBar();
    QWidget *buildTargetBar();
    BreadcrumbBar *buildBreadcrumb(QWidget *parent);
    void updateBody();
    void focusListing();
    void installShortcuts();
    void pasteClipboardHere(bool move);
    int gridWindowWidth() const;
    // The index's rebuild as the toolbar shows it: 0 idle, 1 running, 2 failed.
    int rebuildState() const;
    void promptNewEntry(bool folder);
    // "Create file", "New folder", "Upload files" and the folder upload item.
    void fillCreateUploadMenu(QMenu &menu, const QString &folderLabel);
    void pickAndUploadFiles();
    void pickAndUploadFolder();
    // A parented file dialog opened without a loop of its own; its choice is uploaded here.
    QFileDialog *openUploadPicker(const QString &title, QFileDialog::FileMode mode);
    void popupCreateUploadMenu(const QString &folderLabel, const QPoint &at);
    // The keys' entries: the selection, else the focused row.
    FileEntryList keyboardEntries() const;
    void openEntryActionsForCurrent();
    void openEntryActions(const FileEntryList &entries);
    void confirmDelete(const FileEntryList &entries);
    void promptRename(const FileEntryPtr &entry);
    void placeReportButton();

    std::shared_ptr<ListingPageSource> m_page;
    BrowserController *m_browser;
    EntryClipboard *m_clipboard;
    FileBrowserPageServices m_services;
    std::unique_ptr<BrowserCommands> m_commands;
    EntryListModel *m_model;
    EntryListingView *m_view;
    QVBoxLayout *m_layout;
    QWidget *m_topBar = nullptr;
    BreadcrumbBar *m_breadcrumb = nullptr;
    ListingToolbar *m_toolbar = nullptr;
    QStackedWidget *m_body;
    QWidget *m_blank;
    QWidget *m_empty = nullptr;
    QWidget *m_error = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_transfersPanel = nullptr;
    QPushButton *m_report = nullptr;
    int m_windowWidth = 0;
    bool m_barsTargetMode = false;
    bool m_barsSelectionMode = false;
    bool m_barsIndexMode = false;
    int m_barsRebuildState = 0;
    bool m_barsCanPop = false;
    bool m_rebuildQueued = false;
    bool m_barsShown = true;
    bool m_focusListing = false;
    std::function<QList<QWidget *>(QWidget *bar)> m_browseBarActions;
};

} // namespace halvane
