/*
 * Shows the versions of one key as a list and opens a menu of actions for a row. VersionsState
 * does the loading and emits changed; refresh() then reads the state and picks one of three pages:
 * error, spinner or list. VersionsListModel turns each version into text roles, which
 * VersionRowDelegate paints. A click anywhere on a row and a right click both lead to
 * versionActionsMenu(), which packs the version, profile and browser into a request for the shared
 * menu builder.
 */
#include "shell/entryactions/ui/versions_page.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"
#include "browser/entry_action_rules.h"
#include "browser/operations/storage_operations.h"
#include "shell/entryactions/ui/entry_action_icon.h"
#include "shell/entryactions/ui/entry_action_runners.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/pages/load_error_view.h"
#include "shell/ui/window/page_app_bar.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace halvane {

namespace {

enum Roles { SubtitleRole = Qt::UserRole + 1, LatestRole };

// Judges the theme by the lightness of its window colour, from 0 to 255: below 128 counts as dark
// and gets the paler green, anything else the deeper one.
QColor latestColor(const QPalette &palette)
{
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32);
}

// Paints a bold title line, the subtitle below it and a "more" icon at the right. The icon is only
// a picture: the delegate handles no clicks, the list's signals do.
class VersionRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The style then draws the background and selection without the title, which is painted by
        // hand below.
        opt.text.clear();
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);
        const bool latest = index.data(LatestRole).toBool();
        QColor text = option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        // A selected row keeps the highlight's text colour even when it is the latest version, as
        // the green is chosen against the window colour and not against the highlight.
        if (latest && !(option.state & QStyle::State_Selected))
            text = latestColor(option.palette);
        // The 48 px on the right keep the text clear of the icon, which starts 36 px from the
        // edge, leaving about 12 px between them.
        const QRect r = option.rect.adjusted(16, 6, -48, -6);
        painter->save();
        painter->setPen(text);
        QFont titleFont = option.font;
        titleFont.setBold(true);
        painter->setFont(titleFont);
        const int line = QFontMetrics(titleFont).lineSpacing();
        painter->drawText(QRect(r.left(), r.top(), r.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
            index.data().toString());
        painter->setFont(option.font);
        painter->drawText(QRect(r.left(), r.top() + line + 2, r.width(), r.height() - line - 2),
            Qt::AlignLeft | Qt::AlignTop, index.data(SubtitleRole).toString());
        painter->restore();
        entryActionIcon(QStringLiteral("more"), text)
            .paint(painter, QRect(option.rect.right() - 36, option.rect.center().y() - 12, 24, 24));
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Three lines are one for the title and two for the subtitle. Of the 18 px, 12 are the top
        // and bottom margins, 2 the gap under the title and 4 are spare: a line spacing of 17
        // gives 69. The row's content plays no part, which is what allows uniform item sizes in
        // the list.
        return { 300, QFontMetrics(option.font).lineSpacing() * 3 + 18 };
    }
};

} // namespace

class VersionsListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the whole list with a model reset, so the view drops its selection and current row.
    void setVersions(const QList<ObjectVersionInfo> &versions)
    {
        beginResetModel();
        m_versions = versions;
        endResetModel();
    }
    // Does not check the range; the caller has to, as versionActionsMenu() does. The reference
    // lasts until the next setVersions().
    const ObjectVersionInfo &versionAt(int row) const { return m_versions.at(row); }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_versions.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_versions.size())
            return {};
        const ObjectVersionInfo &version = m_versions.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return versionTileTitle(version);
        case SubtitleRole:
            return versionTileSubtitle(version);
        case LatestRole:
            return version.isLatest;
        default:
            return {};
        }
    }

private:
    QList<ObjectVersionInfo> m_versions;
};

// Without a lister the page uses the browser's storage operations. The shared_ptr made for them
// has an empty owner: it points at the object but neither keeps it alive nor deletes it, so the
// operations must outlive the loads that use them. m_browser has to stay declared before m_state
// in the class, since members are initialised in that order and this default reads it.
VersionsPage::VersionsPage(QString key, StorageProfile profile, VersionsState::Lister lister, QWidget *parent)
    : QWidget(parent)
    , m_browser(FileBrowserContext::ensure().browser)
    , m_state(new VersionsState(std::move(key), profile,
          lister ? lister
                 : VersionsState::listerOf(std::shared_ptr<StorageOperations>(
                     std::shared_ptr<void>(), m_browser->services().storageOperations)),
          this))
    , m_model(new VersionsListModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new PageAppBar(QStringLiteral("Versions: "), PageAppBar::Leading::back, this);
    layout->addWidget(m_bar);
    m_body = new QStackedWidget(this);
    m_spinner = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(m_spinner);
    spinnerLayout->addWidget(new LoadingSpinner(m_spinner), 0, Qt::AlignCenter);
    m_body->addWidget(m_spinner);
    m_list = new QListView(m_body);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new VersionRowDelegate(m_list));
    // Lets the view measure one row for all; it holds as long as the delegate's sizeHint() ignores
    // the index.
    m_list->setUniformItemSizes(true);
    m_list->setAccessibleName(QStringLiteral("Versions"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    // An invalid index has row -1, for which no menu is built, so a right click below the last row
    // does nothing.
    const auto openSheet = [this](const QModelIndex &index, const QPoint &at) {
        if (QMenu *menu = versionActionsMenu(index.row())) {
            // popup() returns while the menu is still open, so the menu has to delete itself when
            // it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    };
    // The row's "more" button sits at its end; a click there or a right click opens the sheet.
    connect(m_list, &QListView::clicked, this,
        [this, openSheet](const QModelIndex &index) { openSheet(index, QCursor::pos()); });
    connect(m_list, &QListView::customContextMenuRequested, this, [this, openSheet](const QPoint &at) {
        openSheet(m_list->indexAt(at), m_list->viewport()->mapToGlobal(at));
    });
    // Connected before load(), which emits changed right away to bring up the spinner.
    connect(m_state, &VersionsState::changed, this, &VersionsPage::refresh);
    refresh();
    m_state->load();
}

VersionsPage::~VersionsPage() = default;

// The order of the checks matters: an error comes before loading, and loading before the list.
// load() clears the error before it emits changed, so a retry goes from the error page to the
// spinner.
void VersionsPage::refresh()
{
    m_bar->titleLabel()->setText(QStringLiteral("Versions: ") + m_state->displayName());
    if (m_state->lastError()) {
        // A view is built for each error text, so the previous one leaves the stack first;
        // otherwise old error pages would pile up.
        if (m_error) {
            m_body->removeWidget(m_error);
            m_error->deleteLater();
        }
        m_error = new LoadErrorView(
            *m_state->lastError(), [this] { m_state->load(); }, false, m_body);
        m_body->addWidget(m_error);
        m_body->setCurrentWidget(m_error);
        return;
    }
    if (m_state->isLoading()) {
        m_body->setCurrentWidget(m_spinner);
        return;
    }
    // Before the first load has finished there are no versions, and the list is simply empty.
    m_model->setVersions(m_state->versions().value_or(QList<ObjectVersionInfo>()));
    m_body->setCurrentWidget(m_list);
}

QMenu *VersionsPage::versionActionsMenu(int row)
{
    // Keeps versionAt() within range and covers the -1 of an invalid index.
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    VersionActionRequest request;
    request.version = m_model->versionAt(row);
    // Every row is a version of the one key, so the decrypted name gives the type.
    request.displayName = m_state->displayName();
    request.context = this;
    request.profile = m_state->profile();
    request.browser = m_browser;
    // The qualifier is needed: inside the class the plain name finds this method and hides the
    // free function.
    return halvane::versionActionsMenu(request, false, this);
}

} // namespace halvane
