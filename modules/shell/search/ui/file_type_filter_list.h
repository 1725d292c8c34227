#pragma once

#include <QWidget>

class QListView;
class QStandardItemModel;

namespace halvane {

// "File types": one row per searchable type with its icon and label; picking one asks for it.
class FileTypeFilterList : public QWidget
{
    Q_OBJECT

public:
    explicit FileTypeFilterList(QWidget *parent = nullptr);

    QListView *list() const { return m_list; }

Q_SIGNALS:
    void typeSelected(const QString &key);

private:
    QListView *m_list;
};

} // namespace halvane
