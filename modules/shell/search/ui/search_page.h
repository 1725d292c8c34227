#pragma once

#include "browser/listing_page_source.h"
#include "shell/entryactions/search_criteria.h"

#include "shell/filebrowser/ui/file_browser_page.h"

#include <QWidget>

#include <memory>

class QStackedWidget;
class QToolButton;

namespace halvane {

class BrowserController;
class EntryClipboard;
class FileBrowserPage;
class FileIndexModel;
class FileTypeFilterChip;
class FileTypeFilterList;
class IndexRebuildControl;
class SearchField;

// "/search": the file index searched by a name text and a file type. Without either it offers
// the file types; with one, the chosen type's chip above the results. Its own bar holds the
// field, the clear button and the index rebuild control; no drawer, no listing toolbar.
class SearchPage : public QWidget
{
    Q_OBJECT

public:
    SearchPage(BrowserController *browser, EntryClipboard *clipboard, FileIndexModel *index,
        QWidget *parent = nullptr, FileBrowserPageServices services = {});
    ~SearchPage() override;

    // Offers to build or refresh the index, then loads the (still empty) search.
    void start();

    const std::shared_ptr<ListingPageSource> &page() const { return m_page; }
    SearchCriteria &criteria() { return m_criteria; }
    SearchField *field() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }
    IndexRebuildControl *rebuildControl() const { return m_rebuild; }
    FileTypeFilterList *typeList() const { return m_types; }
    FileTypeFilterChip *chip() const { return m_chip; }
    FileBrowserPage *results() const { return m_results; }
    bool showsTypeList() const;
    // Shows the criteria of the page source: the type list or the results, the chip, the clear button.
    void refreshFromCriteria();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();

    BrowserController *m_browser;
    FileIndexModel *m_index;
    std::shared_ptr<ListingPageSource> m_page;
    SearchCriteria m_criteria;
    SearchField *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    IndexRebuildControl *m_rebuild = nullptr;
    QStackedWidget *m_body = nullptr;
    FileTypeFilterList *m_types = nullptr;
    QWidget *m_resultsArea = nullptr;
    QWidget *m_chipBar = nullptr;
    FileTypeFilterChip *m_chip = nullptr;
    FileBrowserPage *m_results = nullptr;
};

} // namespace halvane
