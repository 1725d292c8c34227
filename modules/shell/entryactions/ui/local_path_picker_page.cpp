/*
 * Builds a page for picking local paths on top of a LocalPathPicker, which holds the current
 * directory, its listing and the selected paths. User gestures go one way, into the picker through
 * openDirectory, toggle, deselectAll and goBack. Its changed signal comes back to refresh, which
 * redraws the bar, the breadcrumbs and the body. The list model keeps its own copy of the listing
 * but asks the picker live whether a row is selected, so it has to be told about both kinds of
 * change. Leaving the page goes through close, which hands out the result once and then pops the
 * route.
 */
#include "shell/entryactions/ui/local_path_picker_page.h"

#include "browser/entries/entry_types.h"
#include "shell/entryactions/ui/entry_action_icon.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/window/svg_icon.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Starts above Qt::UserRole so the values can't collide with Qt's built-in roles. The row delegate
// reads the subtitle, selection and icon through these, and the name through DisplayRole.
enum Roles {
    SubtitleRole = Qt::UserRole + 1,
    SelectedRole,
    IconNameRole,
    IconColorRole,
    PathRole,
    IsDirRole
};

// The icon of a directory by its class, of a file by its entry type.
std::pair<QString, QColor> localPickerEntryIcon(const QFileInfo &entry)
{
    // QFileInfo::isDir follows symbolic links, so a link to a directory gets a folder icon too.
    if (entry.isDir()) {
        const QString cls = localFolderClass(entry.filePath());
        if (cls == QLatin1String("photos") || cls == QLatin1String("pictures"))
            return { QStringLiteral("exif"), QColor(0xE9, 0x1E, 0x63) };
        if (cls == QLatin1String("videos"))
            return { QStringLiteral("play"), QColor(0x9C, 0x27, 0xB0) };
        if (cls == QLatin1String("music"))
            return { QStringLiteral("play"), QColor(0x21, 0x96, 0xF3) };
        if (cls == QLatin1String("downloads"))
            return { QStringLiteral("download"), QColor(0x00, 0x96, 0x88) };
        if (cls == QLatin1String("documents"))
            return { QStringLiteral("file"), QColor(0xFF, 0xB3, 0x00) };
        // The invalid QColor means that no colour is chosen here; entryActionIcon receives it as
        // it is.
        return { QStringLiteral("folder"), QColor() };
    }
    // suffix() takes what follows the last dot, and it is lowercased before the lookup:
    // "Notes.TXT" is looked up as "txt", "a.tar.gz" as "gz". An extension without a type becomes
    // an empty string, which matches no key below and falls through to the plain file icon.
    const QString type = entryTypeForExtension(entry.suffix().toLower()).value_or(QString());
    // Static, so the table is built on the first call and reused, as data() asks for icons
    // whenever rows are painted.
    static const QHash<QString, std::pair<QString, QColor>> kinds {
        { QStringLiteral("video"), { QStringLiteral("play"), QColor(0xE5, 0x39, 0x35) } },
        { QStringLiteral("audio"), { QStringLiteral("play"), QColor(0x7E, 0x57, 0xC2) } },
        { QStringLiteral("image"), { QStringLiteral("exif"), QColor(0x43, 0xA0, 0x47) } },
        { QStringLiteral("pdf"), { QStringLiteral("file"), QColor(0xE5, 0x39, 0x35) } },
        { QStringLiteral("word"), { QStringLiteral("file"), QColor(0x1E, 0x88, 0xE5) } },
        { QStringLiteral("spreadsheet"), { QStringLiteral("file"), QColor(0x43, 0xA0, 0x47) } },
        { QStringLiteral("powerPoint"), { QStringLiteral("file"), QColor(0xFB, 0x8C, 0x00) } },
        { QStringLiteral("markdown"), { QStringLiteral("file"), QColor(0x78, 0x90, 0x9C) } },
        { QStringLiteral("archive"), { QStringLiteral("zip"), QColor(0x8D, 0x6E, 0x63) } },
        { QStringLiteral("text"), { QStringLiteral("file"), QColor(0x00, 0x96, 0x88) } },
    };
    return kinds.value(type, { QStringLiteral("file"), QColor() });
}

} // namespace

// A flat model over a snapshot of the picker's listing. The snapshot changes in reload alone, so
// row numbers stay valid for the view while the picker is already busy with another directory.
// Selection isn't stored here, which is why selectionChanged must be called after a toggle.
class LocalPickerEntriesModel : public QAbstractListModel
{
public:
    explicit LocalPickerEntriesModel(LocalPathPicker *picker, QObject *parent)
        : QAbstractListModel(parent)
        , m_picker(picker)
    { }

    void reload()
    {
        // The reset makes the view drop its current index and scroll state along with the old
        // rows, so call this for a new listing and not for a mere change of selection.
        beginResetModel();
        m_entries = m_picker->listing().entries.value_or(QList<QFileInfo>());
        endResetModel();
    }
    void selectionChanged()
    {
        // The guard avoids an invalid range, as an empty model would give a last row of -1. All
        // rows are announced because deselecting everything can affect any of them.
        if (!m_entries.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), { SelectedRole });
    }
    const QFileInfo &entryAt(int row) const { return m_entries.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        const QFileInfo &entry = m_entries.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The name is the part after the last slash, so "/home/u/a.txt" is shown as "a.txt".
            return entry.filePath().section(QLatin1Char('/'), -1);
        case SubtitleRole:
            return localPickerSubtitle(entry);
        case SelectedRole:
            return m_picker->isSelected(entry.filePath());
        case IconNameRole:
            return localPickerEntryIcon(entry).first;
        case IconColorRole:
            return localPickerEntryIcon(entry).second;
        case PathRole:
            return entry.filePath();
        case IsDirRole:
            return entry.isDir();
        default:
            return {};
        }
    }

private:
    LocalPathPicker *m_picker;
    QList<QFileInfo> m_entries;
};

namespace {

// Paints a row by hand: icon on the left, name with an optional subtitle, and a check mark when
// the path is selected in the picker. Heights follow from sizeHint: a 56 pixel row less the 6
// pixel margins leaves 44 for the content.
class LocalPickerRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Text and icon are removed from the option so that the style draws just the row's
        // background and state; the content is painted on top below.
        opt.text.clear();
        opt.icon = QIcon();
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);

        const QRect r = option.rect.adjusted(12, 6, -12, -6);
        const QColor text = option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        entryActionIcon(index.data(IconNameRole).toString(), index.data(IconColorRole).value<QColor>())
            .paint(painter, QRect(r.left(), r.top() + (r.height() - 40) / 2, 40, 40));
        const bool checked = index.data(SelectedRole).toBool();
        // Room kept free at the right: 24 pixels for the check mark and 10 for a gap, so a long
        // name is elided before it reaches the mark.
        const int right = checked ? 34 : 0;
        if (checked)
            entryActionIcon(QStringLiteral("check"), option.palette.color(QPalette::Highlight))
                .paint(painter, QRect(r.right() - 24, r.top() + (r.height() - 24) / 2, 24, 24));
        painter->save();
        painter->setPen(text);
        // 52 is the 40 pixel icon plus a 12 pixel gap. In a row 300 wide the content is 276, which
        // leaves 224 for text, or 190 when checked.
        const QRect textRect = r.adjusted(52, 0, -right, 0);
        const QString subtitle = index.data(SubtitleRole).toString();
        const QFontMetrics fm(option.font);
        // Eliding in the middle keeps both the start of the name and its extension readable.
        const QString title = fm.elidedText(index.data().toString(), Qt::ElideMiddle, textRect.width());
        if (subtitle.isEmpty()) {
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, title);
        } else {
            // The two texts meet at the middle of the row: of 44 pixels the title sits at the
            // bottom of the upper 22 and the subtitle at the top of the lower 22.
            painter->drawText(
                textRect.adjusted(0, 0, 0, -textRect.height() / 2), Qt::AlignBottom | Qt::AlignLeft, title);
            QColor dim = text;
            dim.setAlphaF(0.7);
            painter->setPen(dim);
            QFont small = option.font;
            small.setPointSizeF(small.pointSizeF() * 0.9);
            painter->setFont(small);
            painter->drawText(
                textRect.adjusted(0, textRect.height() / 2, 0, 0), Qt::AlignTop | Qt::AlignLeft, subtitle);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return { 300, 56 }; }
};

// Makes an icon button for the top bar. There is no text on it, so the tip also serves as the
// accessible name. "back" and "clear" come from the window's icon set, other names from the entry
// action icons.
QToolButton *barButton(const QString &icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icon == QLatin1String("back") || icon == QLatin1String("clear") ? svgIcon(icon)
                                                                                    : entryActionIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

LocalPathPickerPage::LocalPathPickerPage(
    LocalPickerRequest request, QList<LocalStorageRoot> roots, QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_picker(new LocalPathPicker(LocalPickerSettings::fromMap(m_request.settings), std::move(roots), this))
    , m_model(new LocalPickerEntriesModel(m_picker, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("localPickerBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    m_backButton = barButton(QStringLiteral("back"), QStringLiteral("Back"), bar);
    barLayout->addWidget(m_backButton);
    // The breadcrumbs scroll sideways when a deep path is wider than the bar, while the fixed
    // height keeps the bar from growing.
    auto *crumbScroll = new QScrollArea(bar);
    crumbScroll->setFrameShape(QFrame::NoFrame);
    crumbScroll->setWidgetResizable(true);
    crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll->setFixedHeight(40);
    m_crumbs = new QWidget(crumbScroll);
    m_crumbLayout = new QHBoxLayout(m_crumbs);
    m_crumbLayout->setContentsMargins(0, 0, 0, 0);
    m_crumbLayout->setSpacing(2);
    crumbScroll->setWidget(m_crumbs);
    barLayout->addWidget(crumbScroll, 1);
    m_deselect = barButton(QStringLiteral("clear"), QStringLiteral("Deselect all"), bar);
    m_finish = barButton(QStringLiteral("check"), QStringLiteral("Finish selection"), bar);
    barLayout->addWidget(m_deselect);
    barLayout->addWidget(m_finish);
    layout->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_spinnerPage = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(m_spinnerPage);
    spinnerLayout->addWidget(new LoadingSpinner(m_spinnerPage), 0, Qt::AlignCenter);
    m_body->addWidget(m_spinnerPage);

    m_statusPage = new QWidget(m_body);
    auto *statusLayout = new QVBoxLayout(m_statusPage);
    statusLayout->addStretch();
    m_statusIcon = new QLabel(m_statusPage);
    m_statusIcon->setAlignment(Qt::AlignCenter);
    statusLayout->addWidget(m_statusIcon);
    m_status = new QLabel(m_statusPage);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    statusLayout->addWidget(m_status);
    statusLayout->addStretch();
    m_body->addWidget(m_statusPage);

    m_list = new QListView(m_body);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LocalPickerRowDelegate(m_list));
    // Lets the view measure one row and reuse the result. This holds because sizeHint returns the
    // same size for any index; it must go if rows ever differ in height.
    m_list->setUniformItemSizes(true);
    m_list->setAccessibleName(QStringLiteral("Files"));
    // The view's own selection is off because the picker owns the selected paths and the delegate
    // draws them with a check mark. The current index still moves with the arrow keys, and the key
    // handling relies on it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Routes the list's keys through eventFilter before the view handles them.
    m_list->installEventFilter(this);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    m_useDirectory = new QPushButton(QStringLiteral("Use this directory"), this);
    m_useDirectory->setVisible(m_picker->offersUseThisDirectory());
    layout->addWidget(m_useDirectory);

    connect(m_backButton, &QToolButton::clicked, this, &LocalPathPickerPage::back);
    connect(m_deselect, &QToolButton::clicked, m_picker, &LocalPathPicker::deselectAll);
    connect(m_finish, &QToolButton::clicked, this, [this] { close(m_picker->selectedPaths()); });
    connect(m_useDirectory, &QPushButton::clicked, this, [this] {
        // The current path is optional, and a click does nothing until there is one. The result is
        // a list with that single directory, whatever else is selected.
        if (m_picker->currentPath())
            close(QStringList { *m_picker->currentPath() });
    });
    connect(
        m_list, &QListView::clicked, this, [this](const QModelIndex &index) { activateRow(index.row()); });
    // The second gesture of a directory row: right click, or Space.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click on empty space gives an invalid index with row -1, which secondActionOnRow
    // ignores.
    connect(m_list, &QListView::customContextMenuRequested, this,
        [this](const QPoint &at) { secondActionOnRow(m_list->indexAt(at).row()); });
    connect(m_picker, &LocalPathPicker::changed, this, &LocalPathPickerPage::refresh);
    refresh();
    // Started last, after the signal is connected and the first refresh has run, so that a change
    // reported from within start() already reaches a fully built page.
    m_picker->start();
}

// Brings the whole page in line with the picker and is safe to call repeatedly. The body is chosen
// in a fixed order: spinner while there is no path or a listing is running, then the error, then
// missing entries, then the empty notice, and last the rows.
void LocalPathPickerPage::refresh()
{
    const bool selecting = !m_picker->selectedPaths().isEmpty();
    m_deselect->setVisible(selecting);
    m_finish->setVisible(selecting);
    rebuildBreadcrumbs();
    if (!m_picker->currentPath() || m_picker->isListing()) {
        m_body->setCurrentWidget(m_spinnerPage);
        return;
    }
    const LocalDirectoryListing &listing = m_picker->listing();
    if (listing.error) {
        m_statusIcon->setPixmap(svgIcon(QStringLiteral("error"), QColor(0xE5, 0x39, 0x35)).pixmap(64, 64));
        m_status->setText(QStringLiteral("Failed to load directory:\n") + *listing.error);
        QFont big = font();
        big.setPointSize(16);
        m_status->setFont(big);
        m_body->setCurrentWidget(m_statusPage);
        return;
    }
    if (!listing.entries) {
        m_statusIcon->clear();
        m_status->setText(QStringLiteral("Unknown error"));
        m_body->setCurrentWidget(m_statusPage);
        return;
    }
    if (listing.entries->isEmpty()) {
        m_statusIcon->setPixmap(entryActionIcon(QStringLiteral("folder"), Qt::gray).pixmap(64, 64));
        m_status->setText(QStringLiteral("No files inside"));
        // The label is shared with the error case, which sets a 16 point font, so the page's
        // normal font is put back here.
        m_status->setFont(font());
        QPalette grey = m_status->palette();
        grey.setColor(QPalette::WindowText, Qt::gray);
        m_status->setPalette(grey);
        m_body->setCurrentWidget(m_statusPage);
        // Empties the model too, so that no rows of the previous directory remain behind the
        // notice.
        m_model->reload();
        return;
    }
    // With the list already showing and the same number of rows, the change is taken as one of
    // selection, and the rows are repainted without a reset, which keeps the scroll position and
    // the current row. A new directory with an equal count is told apart by the second test alone:
    // the spinner must have been shown in between, so the picker has to report changed while it is
    // listing.
    if (m_model->rowCount() != listing.entries->size() || m_body->currentWidget() != m_list)
        m_model->reload();
    else
        m_model->selectionChanged();
    m_body->setCurrentWidget(m_list);
}

// Throws away the whole trail and builds it again: a chip for the storage root, then a chevron and
// a button per level below it.
void LocalPathPickerPage::rebuildBreadcrumbs()
{
    // takeAt gives up the layout item but not its widget, so both are deleted. The trailing
    // stretch has no widget, and deleting the null pointer does nothing.
    while (QLayoutItem *item = m_crumbLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto root = m_picker->currentRoot();
    if (root) {
        auto *chip = new QToolButton(m_crumbs);
        chip->setText(root->label);
        chip->setAccessibleName(root->label);
        chip->setAutoRaise(true);
        if (m_picker->roots().size() > 1) {
            chip->setToolTip(QStringLiteral("Select storage"));
            // Splits the chip in two: the arrow opens the menu of storages, while a click on the
            // chip itself goes to the top of the current one. With a single storage there is no
            // menu.
            chip->setPopupMode(QToolButton::MenuButtonPopup);
            auto *menu = new QMenu(chip);
            for (const LocalStorageRoot &each : m_picker->roots()) {
                const QString path = each.path;
                menu->addAction(each.label, this, [this, path] { m_picker->openDirectory(path); });
            }
            chip->setMenu(menu);
        }
        const QString rootPath = root->path;
        connect(chip, &QToolButton::clicked, this, [this, rootPath] { m_picker->openDirectory(rootPath); });
        m_crumbLayout->addWidget(chip);
        for (const auto &[label, path] : m_picker->breadcrumbs()) {
            auto *chevron = new QLabel(QStringLiteral("\u203A"), m_crumbs);
            m_crumbLayout->addWidget(chevron);
            auto *crumb = new QToolButton(m_crumbs);
            crumb->setText(label);
            crumb->setAccessibleName(label);
            crumb->setAutoRaise(true);
            // A plain copy, because a lambda can't capture a structured binding before C++20, and
            // the handler runs long after the loop has ended.
            const QString target = path;
            connect(crumb, &QToolButton::clicked, this, [this, target] { m_picker->openDirectory(target); });
            m_crumbLayout->addWidget(crumb);
        }
    } else if (m_picker->currentPath()) {
        // A path outside the known storage roots has no trail to click, so it is shown as plain
        // text.
        m_crumbLayout->addWidget(new QLabel(*m_picker->currentPath(), m_crumbs));
    }
    m_crumbLayout->addStretch();
}

bool LocalPathPickerPage::eventFilter(QObject *watched, QEvent *event)
{
    // Backspace goes up a folder here, not back a page: the list keeps it from the window's Back.
    if (watched == m_list && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backspace
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
        // firing a shortcut. That KeyPress comes through this filter again and reaches the
        // Backspace branch below.
        event->accept();
        return true;
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Is -1 when the list has no current row; both row methods check the range, so the key is
        // then swallowed without effect.
        const int row = m_list->currentIndex().row();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activateRow(row);
            return true;
        }
        if (key == Qt::Key_Space) {
            secondActionOnRow(row);
            return true;
        }
        if (key == Qt::Key_Backspace) {
            back();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LocalPathPickerPage::activateRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Copied on purpose: entryAt returns a reference into the model's list, and opening or
    // toggling can lead to a refresh that replaces that list.
    const QFileInfo entry = m_model->entryAt(row);
    // The picker decides what a tap means from its settings and from whether the row is a
    // directory; the page just carries it out.
    switch (m_picker->tapAction(entry.isDir())) {
    case LocalPathPicker::TapAction::open:
        m_picker->openDirectory(entry.filePath());
        break;
    case LocalPathPicker::TapAction::toggle:
        m_picker->toggle(entry.filePath(), entry.isDir());
        break;
    case LocalPathPicker::TapAction::none:
        break;
    }
}

void LocalPathPickerPage::secondActionOnRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QFileInfo entry = m_model->entryAt(row);
    // Files have no second gesture, and directories have one only where the picker says so. It
    // toggles the directory's selection and doesn't open it.
    if (entry.isDir() && m_picker->directoryHasSecondAction())
        m_picker->toggle(entry.filePath(), true);
}

void LocalPathPickerPage::back()
{
    // goBack returns false when it didn't move up. The page then closes with nullopt, which
    // receivers can tell apart from a list of paths.
    if (!m_picker->goBack())
        close(std::nullopt);
}

// The single exit for finishing, using the directory and backing out. The order is the request's
// callback, then the finished signal, then the route.
void LocalPathPickerPage::close(const std::optional<QStringList> &paths)
{
    if (m_closed)
        return;
    // Set before anyone is called, so a second click or a callback that leads back here can't
    // deliver another result.
    m_closed = true;
    if (m_request.onResult)
        m_request.onResult(paths);
    Q_EMIT finished(paths);
    // Pops just when this page is the one on view. If it is hosted without a router, or a receiver
    // has already navigated elsewhere, another page would be popped by mistake.
    if (AppRouter *router = AppRouter::instance();
        router && router->current() && router->view()->currentWidget() == this)
        router->pop();
}

} // namespace halvane
