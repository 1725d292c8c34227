/*
 * Lists the searchable file types and reports the key of the one picked. A flat model reads labels
 * and keys from fileTypeLabels(); the view shows the label and icon, and the pick handler fetches
 * the key through a custom role, so the signal carries the key and not the displayed text.
 */
#include "shell/search/ui/file_type_filter_list.h"

#include "shell/entryactions/search_criteria.h"
#include "shell/filebrowser/ui/file_type_icon.h"

#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace halvane {

namespace {

constexpr int kKeyRole = Qt::UserRole + 1;

// The eleven fixed types: a small read-only model, the rows never change.
class FileTypeModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // A valid parent is a row of the list, and rows have no children; a flat model has to answer 0
    // there.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : fileTypeLabels().size(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Views may ask with an invalid index, which has row -1 and must not reach at().
        if (!index.isValid() || index.row() >= fileTypeLabels().size())
            return {};
        const auto &[key, label] = fileTypeLabels().at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return label;
        case Qt::DecorationRole:
            return QIcon(fileTypeIcon(key, SvgFileTypeThumbSize::small));
        case kKeyRole:
            return key;
        default:
            return {};
        }
    }
};

} // namespace

FileTypeFilterList::FileTypeFilterList(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 0);
    auto *heading = new QLabel(QStringLiteral("File types"), this);
    heading->setObjectName(QStringLiteral("fileTypesHeading"));
    layout->addWidget(heading);
    m_list->setObjectName(QStringLiteral("fileTypeList"));
    m_list->setAccessibleName(QStringLiteral("File types"));
    // setModel does not take ownership, so the list is made the model's parent and deletes it.
    m_list->setModel(new FileTypeModel(m_list));
    // Lets the view measure one item and use that size for the rest, so rows must keep the same
    // height.
    m_list->setUniformItemSizes(true);
    m_list->setIconSize({ 26, 26 });
    m_list->setSpacing(4);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_list, 1);
    const auto pick = [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT typeSelected(index.data(kKeyRole).toString());
    };
    // clicked covers the mouse, and activated adds picking the current row with the keyboard.
    connect(m_list, &QListView::clicked, this, pick);
    connect(m_list, &QListView::activated, this, pick);
}

} // namespace halvane
