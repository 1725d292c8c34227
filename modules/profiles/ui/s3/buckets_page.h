#pragma once

#include "profiles/ui/connection_screen_host.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace halvane {

class BucketsPageState;

// The buckets of the page as a list model.
class BucketListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { SubtitleRole = Qt::UserRole + 1, NameRole, IsDefaultRole };
    explicit BucketListModel(BucketsPageState &state, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    BucketsPageState &m_state;
};

// One bucket row: "Name: ..." and "Created: ..." (relative), with "Delete bucket" on every bucket
// but the account's default one.
class BucketTile : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    static QRect deleteButtonRect(const QRect &row);

Q_SIGNALS:
    void deleteRequested(const QModelIndex &index);
};

// "Buckets" ("/buckets"): lists, creates and deletes the hosted account's buckets.
class BucketsPage : public QWidget
{
    Q_OBJECT

public:
    explicit BucketsPage(
        ConnectionScreenHost host = ConnectionScreenHost::instance(), QWidget *parent = nullptr);

    BucketsPageState &state() const { return *m_state; }
    BucketListModel *model() const { return m_model; }
    // 0: the list, 1: loading, 2: the load error.
    int shownView() const;
    QString errorText() const;

    void createBucketOnBucketsPage();
    void deleteBucketFromTile(int row);

Q_SIGNALS:
    void dialogOpened(QDialog *dialog);

private:
    void refresh();

    BucketsPageState *m_state;
    BucketListModel *m_model;
    QListView *m_list;
    QStackedWidget *m_body;
    QString m_errorText;
};

// "Time ago" of a moment against now: "just now", "5 minutes ago", "3 days ago", "2 years ago".
QString relativeTimeText(const QDateTime &when, const QDateTime &now);

} // namespace halvane
