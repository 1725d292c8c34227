/*
 * Lets the user browse folder trees, one per storage profile, and hands back the chosen folder as
 * an rclone path. pick() builds the dialog, loadRoots() fetches the profiles while a spinner
 * shows, and setProfiles() swaps the tree in. Expanding a node makes FolderTreeModel load its
 * children, and the model's data changes come back to updateButtons(). Choosing runs through
 * confirmSelection(), which stores m_selection before it closes the dialog, because pick() reads
 * it as soon as the dialog finishes. Nodes are held as persistent indexes across the asynchronous
 * steps and checked again in the callbacks.
 */
#include "shell/entryactions/ui/remote_folder_picker_dialog.h"

#include "browser/browser_controller.h"
#include "browser/operations/storage_operations.h"
#include "browser/ui/name_dialog.h"
#include "core/util/when_finished.h"
#include "profiles/profile_state.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "shell/entryactions/ui/entry_action_icon.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/window/app_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Icon, title and, where the node has one, the subtitle in a smaller font.
class FolderTreeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = option.widget;
        // With text and icon emptied, the style paints just the item's background and selection;
        // otherwise its own label would show beneath the one drawn below.
        opt.text.clear();
        opt.icon = QIcon();
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QRect r = option.rect.adjusted(4, 2, -4, -2);
        const bool isRoot = index.data(FolderTreeModel::IsRootRole).toBool();
        const bool loading = index.data(FolderTreeModel::LoadingRole).toBool();
        // Null when the delegate serves a view that is not a tree; the node then counts as
        // collapsed.
        const auto *view = qobject_cast<const QTreeView *>(widget);
        const bool expanded = view && view->isExpanded(index);
        // Loading wins over the root check, so a profile's own node shows the refresh icon too
        // while it is being listed.
        const QString iconName = loading ? QStringLiteral("refresh")
            : isRoot                     ? QStringLiteral("drive")
                                         : QStringLiteral("folder");
        // Centred vertically: a 28 px row leaves 24 px after the insets, so the 22 px icon starts
        // 1 px below the inset top.
        const QRect iconRect(r.left(), r.top() + (r.height() - 22) / 2, 22, 22);
        entryActionIcon(
            iconName, expanded && !isRoot ? appPalette(false).value(QStringLiteral("primary")) : text)
            .paint(painter, iconRect);

        // The painter is shared by the rows of the view, so the pen and font set here must not
        // leak into the next one.
        painter->save();
        painter->setPen(text);
        // 30 px clears the 22 px icon and leaves a gap of 8.
        QRect textRect = r.adjusted(30, 0, 0, 0);
        const QString title = index.data(Qt::DisplayRole).toString();
        const QString subtitle = index.data(FolderTreeModel::SubtitleRole).toString();
        QFont titleFont = option.font;
        painter->setFont(titleFont);
        const QFontMetrics fm(titleFont);
        // A title may hold line breaks: "a\nb" has one break and takes two lines. sizeHint()
        // counts the same way, and the two must stay in step or the subtitle gets cut off.
        const int titleHeight = fm.lineSpacing() * int(title.count(QLatin1Char('\n')) + 1);
        painter->drawText(QRect(textRect.left(), textRect.top(), textRect.width(), titleHeight),
            Qt::AlignLeft | Qt::AlignTop, title);
        if (!subtitle.isEmpty()) {
            QFont small = option.font;
            small.setPointSizeF(small.pointSizeF() * 0.85);
            painter->setFont(small);
            QColor dim = text;
            dim.setAlphaF(0.7);
            painter->setPen(dim);
            painter->drawText(QRect(textRect.left(), textRect.top() + titleHeight, textRect.width(),
                                  textRect.height() - titleHeight),
                Qt::AlignLeft | Qt::AlignTop, subtitle);
        }
        painter->restore();
    }

    // Works out the height that paint() needs. With a line spacing of 17, a one-line title alone
    // gives 17 + 6 = 23, raised to the minimum of 28; with a subtitle it is 17 + 15 + 6 = 38. Of
    // the 6 extra pixels, paint() uses 4 for its top and bottom insets.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics fm(option.font);
        const QString title = index.data(Qt::DisplayRole).toString();
        int height = fm.lineSpacing() * int(title.count(QLatin1Char('\n')) + 1);
        if (!index.data(FolderTreeModel::SubtitleRole).toString().isEmpty())
            height += int(fm.lineSpacing() * 0.9);
        return { 200, std::max(28, height + 6) };
    }
};

QToolButton *smallButton(const QString &icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(entryActionIcon(icon));
    button->setToolTip(tip);
    // The button has an icon and no text, so the tip also serves as the name that screen readers
    // announce.
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

RemoteFolderPickerDialog::RemoteFolderPickerDialog(
    const QString &title, FolderTreeServices services, QWidget *parent)
    : QDialog(parent)
    , m_model(new FolderTreeModel(std::move(services), this))
{
    setWindowTitle(title);
    setMinimumSize(420, 420);
    resize(500, 500);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    // A stacked widget shows the first page added to it, so the spinner has to go in before the
    // tree; it stays up until setProfiles() switches pages.
    m_stack = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(m_stack);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new LoadingSpinner(spinnerPage), 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);

    m_tree = new QTreeView(m_stack);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(24);
    m_tree->setItemDelegate(new FolderTreeDelegate(m_tree));
    m_tree->setAccessibleName(QStringLiteral("Folders"));
    // A double click asks to pick the folder, so it must not also toggle the node.
    m_tree->setExpandsOnDoubleClick(false);
    m_stack->addWidget(m_tree);
    layout->addWidget(m_stack, 1);

    auto *buttons = new QHBoxLayout;
    m_newFolder = smallButton(QStringLiteral("new-folder"), QStringLiteral("New folder"), this);
    m_refresh = smallButton(QStringLiteral("refresh"), QStringLiteral("Refresh"), this);
    m_select = new QPushButton(QStringLiteral("Select"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_newFolder);
    buttons->addWidget(m_refresh);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_select);
    layout->addLayout(buttons);

    // Opening a node lists it; a double click or the Select button asks to pick it.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        m_model->loadChildren(index);
        updateButtons();
    });
    // Collapsing a node turns off "New folder" and "Refresh" for it, although the current index
    // stays the same.
    connect(m_tree, &QTreeView::collapsed, this, &RemoteFolderPickerDialog::updateButtons);
    connect(m_tree, &QTreeView::doubleClicked, this,
        [this](const QModelIndex &index) { confirmSelection(index); });
    // A single click opens a closed node and never closes an open one. The expand() call emits
    // expanded, so the listing starts through the handler above.
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (!m_tree->isExpanded(index) && m_model->hasChildren(index))
            m_tree->expand(index);
    });
    connect(m_newFolder, &QToolButton::clicked, this, [this] { createFolder(m_tree->currentIndex()); });
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_model->refresh(m_tree->currentIndex()); });
    connect(m_select, &QPushButton::clicked, this, [this] { confirmSelection(m_tree->currentIndex()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // NoFoldersRole can change while the same node stays current, so the buttons follow the
    // model's data as well as the selection.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &RemoteFolderPickerDialog::updateButtons);
    // There is no current node yet, so this leaves New folder, Refresh and Select disabled.
    updateButtons();
}

void RemoteFolderPickerDialog::loadRoots()
{
    // The saved and current profiles are read here, before the worker starts, and travel to the
    // callback as copies; the worker's own lambda captures nothing from the dialog.
    const QList<StorageProfile> saved = ProfileState::instance().profiles();
    const std::optional<StorageProfile> current = ProfileState::instance().current();
    // A failed dump keeps the spinner; the dialog can still be dismissed.
    whenFinished(runInRcloneWorker([] { return rcloneRemotesConfig(getRcloneBridge()); }), this,
        [this, saved, current](
            const QJsonObject &dump) { setProfiles(folderTreeProfiles(saved, dump, current)); });
}

// May be called again on the same dialog: the old selection connection is dropped before a new one
// is made, so updateButtons() does not run several times per change.
void RemoteFolderPickerDialog::setProfiles(const QList<StorageProfile> &profiles)
{
    m_model->setProfiles(profiles);
    m_stack->setCurrentWidget(m_tree);
    // Starts on the first profile, so that Select is usable at once. With no profiles there is no
    // current node and the buttons stay disabled.
    if (m_model->rowCount() > 0)
        m_tree->setCurrentIndex(m_model->index(0, 0));
    // Removes just the links from the selection model to this dialog; the tree's own connections
    // to it stay.
    m_tree->selectionModel()->disconnect(this);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &RemoteFolderPickerDialog::updateButtons);
    // The current index was set before the signal was connected, so the buttons have to be brought
    // up to date by hand.
    updateButtons();
}

// Select needs a current node, while New folder and Refresh also need that node to be open. A
// folder known to have no subfolders counts as open, since it may have nothing to expand.
void RemoteFolderPickerDialog::updateButtons()
{
    const QModelIndex current = m_tree->currentIndex();
    const bool open = current.isValid()
        && (m_tree->isExpanded(current) || current.data(FolderTreeModel::NoFoldersRole).toBool());
    m_newFolder->setEnabled(open);
    m_refresh->setEnabled(open);
    m_select->setEnabled(current.isValid());
}

// Runs two asynchronous steps, the question and then the lookup of the remote's name. The returned
// future completes when the user declines, when the node has gone and when a step fails; it
// carries no result, so the outcome is read from selection().
QFuture<void> RemoteFolderPickerDialog::confirmSelection(const QModelIndex &index)
{
    // QPromise can be moved but not copied, so the callbacks share one through a pointer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    if (!index.isValid()) {
        promise->finish();
        return promise->future();
    }
    // The tree may change while the question is open. A persistent index follows its node and
    // turns invalid if the node is removed, where a plain QModelIndex would go stale.
    const QPersistentModelIndex target(index);
    whenFinished(
        showConfirmDialog(this, QStringLiteral("Select"), QStringLiteral("Would you like to select this path?"),
            QStringLiteral("Confirm selection")),
        this,
        [this, target, promise](std::optional<bool> yes) {
            // An empty answer counts as a no.
            if (!yes.value_or(false) || !target.isValid()) {
                promise->finish();
                return;
            }
            whenFinished(
                m_model->remoteOf(target), this,
                [this, target, promise](const QString &remote) {
                    // Checked a second time, because the node may have vanished while the remote
                    // was being looked up; node() is dereferenced just below.
                    if (target.isValid()) {
                        m_selected = target;
                        m_selection = RemoteFolderSelection { FolderTreeModel::selectedRemotePath(
                                                                  remote, *m_model->node(target)),
                            m_model->profileOf(target) };
                        // Must come after m_selection is set: accept() emits finished, and the
                        // handler in pick() reads the selection right then.
                        accept();
                    }
                    promise->finish();
                },
                [promise](const QString &) { promise->finish(); });
        },
        [promise](const QString &) { promise->finish(); });
    return promise->future();
}

void RemoteFolderPickerDialog::createFolder(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The profile and the parent's id are copied now, while the index is known to be valid; the
    // persistent index is needed later, for adding the new row.
    const QPersistentModelIndex target(index);
    const StorageProfile profile = m_model->profileOf(index);
    const QString parentKey = m_model->node(index)->entry->id;
    // The profile's remote has to exist before the folder is made through it.
    whenFinished(m_model->remoteOf(index), this, [this, target, profile, parentKey](const QString &) {
        // The app-wide controller: the folder is made under the picked profile, and lands in the
        // open listing only when that profile is the current one.
        auto *dialog
            = new NameDialog(*FileBrowserContext::ensure().browser, profile, nullptr, true, parentKey, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The folder is added to the tree only if its parent node is still there. The name dialog
        // is deleted on close, but that deletion is deferred, so createdEntry() can still be read
        // here.
        connect(dialog, &QDialog::accepted, this, [this, dialog, target] {
            if (target.isValid())
                m_model->appendFolder(target, dialog->createdEntry());
        });
        dialog->open();
    });
}

QFuture<std::optional<RemoteFolderSelection>> RemoteFolderPickerDialog::pick(
    const QString &title, QWidget *parent)
{
    auto promise = std::make_shared<QPromise<std::optional<RemoteFolderSelection>>>();
    promise->start();
    auto *dialog = new RemoteFolderPickerDialog(title, FolderTreeServices::defaults(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished is emitted for accept and reject alike, so the future completes either way; after a
    // dismissal selection() is still empty and the caller gets nullopt.
    connect(dialog, &QDialog::finished, dialog, [dialog, promise](int) {
        promise->addResult(dialog->selection());
        promise->finish();
    });
    dialog->loadRoots();
    // open() returns at once instead of blocking, so the caller has to wait on the future.
    dialog->open();
    return promise->future();
}

} // namespace halvane
