/*
 * Builds the search page and keeps its widgets in step with one SearchCriteria object. The field,
 * the type list, the chip and the clear button change the criteria, which call reload() to fetch
 * results for the shared page source. After such a change refreshFromCriteria sets what is visible
 * from the criteria alone, so no widget holds search state of its own that could decide the view.
 */
#include "shell/search/ui/search_page.h"

#include "browser/browser_controller.h"
#include "browser/file_index_model.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/search/ui/file_type_filter_chip.h"
#include "shell/search/ui/file_type_filter_list.h"
#include "shell/search/ui/index_rebuild_control.h"
#include "shell/search/ui/search_field.h"
#include "shell/ui/window/page_app_bar.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

// Members are initialised in the order the header declares them: the browser and the page source
// must stay ahead of the criteria, which take the source and a callback that uses both.
SearchPage::SearchPage(BrowserController *browser, EntryClipboard *clipboard, FileIndexModel *index,
    QWidget *parent, FileBrowserPageServices services)
    : QWidget(parent)
    , m_browser(browser)
    , m_index(index)
    , m_page(std::make_shared<SearchPageSource>())
    , m_criteria(m_page, [this] { reload(); })
{
    setAccessibleName(QStringLiteral("Search"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("searchAppBar"));
    bar->setFixedHeight(56);
    bar->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 12, 4);
    auto *back = browserIconButton(bar, svgIcon(QStringLiteral("back")), QStringLiteral("Back"), 22);
    connect(back, &QToolButton::clicked, this, [] { backOrHome(); });
    row->addWidget(back);
    // The field connects itself to the criteria in its constructor, ahead of the connections to
    // refreshFromCriteria below. Qt calls slots in connection order, so the criteria are current
    // when the page reads them.
    m_field = new SearchField(m_criteria, bar);
    row->addWidget(m_field, 1);
    m_clear = browserIconButton(bar, svgIcon(QStringLiteral("close")), QStringLiteral("Clear search"), 22);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Both calls are needed: clearing the field does not emit textEdited, so the criteria
        // would keep the old query.
        m_criteria.clearQuery();
        m_field->clear();
        refreshFromCriteria();
    });
    row->addWidget(m_clear);
    m_rebuild = new IndexRebuildControl(index, bar);
    connect(m_rebuild, &IndexRebuildControl::rebuildRequested, this, [this] {
        if (m_index)
            confirmIndexRebuild(this, m_index, m_browser, m_page);
    });
    row->addWidget(m_rebuild);
    layout->addWidget(bar);
    // Typing that reached the criteria shows the results (or the clear button) at once.
    connect(m_field, &QLineEdit::textEdited, this, &SearchPage::refreshFromCriteria);
    connect(m_field, &QLineEdit::returnPressed, this, &SearchPage::refreshFromCriteria);

    m_body = new QStackedWidget(this);
    m_types = new FileTypeFilterList(m_body);
    connect(m_types, &FileTypeFilterList::typeSelected, this, [this](const QString &key) {
        m_criteria.selectType(key);
        // Takes the keyboard away from the field, which got it when the page was shown.
        m_field->clearFocus();
        refreshFromCriteria();
    });
    m_body->addWidget(m_types);

    m_resultsArea = new QWidget(m_body);
    auto *results = new QVBoxLayout(m_resultsArea);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(0);
    m_chipBar = new QWidget(m_resultsArea);
    auto *chipRow = new QHBoxLayout(m_chipBar);
    chipRow->setContentsMargins(12, 6, 12, 6);
    m_chip = new FileTypeFilterChip(m_chipBar);
    connect(m_chip, &FileTypeFilterChip::deleted, this, [this] {
        m_criteria.clearType();
        refreshFromCriteria();
    });
    chipRow->addWidget(m_chip);
    chipRow->addStretch(1);
    results->addWidget(m_chipBar);
    // The results page shares the source that the criteria work on, so a reload of that source
    // fills this list.
    m_results = new FileBrowserPage(m_page, browser, clipboard, std::move(services), m_resultsArea);
    m_results->setBarsShown(false);
    results->addWidget(m_results, 1);
    m_body->addWidget(m_resultsArea);
    layout->addWidget(m_body, 1);
    refreshFromCriteria();
}

SearchPage::~SearchPage() = default;

// Kept apart from the constructor, so a page can be built without prompting or loading. A null
// index skips the prompt, and without a current profile there is nothing to load from.
void SearchPage::start()
{
    if (m_index)
        m_index->scheduleIndexRebuild(false);
    if (ProfileState::instance().current())
        m_browser->startBrowsing(m_page);
}

bool SearchPage::showsTypeList() const
{
    return m_body->currentWidget() == m_types;
}

void SearchPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs at each showing, so coming back to the page puts the cursor in the field again.
    m_field->setFocus();
}

void SearchPage::reload()
{
    m_browser->reloadEntries(m_page);
}

void SearchPage::refreshFromCriteria()
{
    // A text alone gives the results with the clear button and no chip, a type alone gives the
    // results with the chip and no clear button, and neither brings back the type list.
    m_clear->setVisible(m_criteria.query().has_value());
    const std::optional<QString> type = m_criteria.type();
    m_chipBar->setVisible(type.has_value());
    if (type)
        m_chip->setType(*type);
    m_body->setCurrentWidget(m_criteria.hasNoCriterion() ? static_cast<QWidget *>(m_types) : m_resultsArea);
}

} // namespace halvane
