#pragma once

#include "core/logging/log.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <optional>

namespace halvane {

// The records of the logs screen, newest first; absent until the first load.
class LogRecordsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { LevelRole = Qt::UserRole + 1, ContextRole, CreatedAtRole, SubtitleRole };

    using QAbstractListModel::QAbstractListModel;

    void setRecords(std::optional<QList<Log>> records);
    const std::optional<QList<Log>> &records() const { return m_records; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "#" + position + " " + message.
    static QString titleText(int position, const Log &record);
    // "[" + context1 + "] Logged on " + dd MMM yyyy HH:mm:ss.SSS (en_US).
    static QString subtitleText(const Log &record);

private:
    std::optional<QList<Log>> m_records;
};

// A record's colours: the level dot and the row background (none for INFO).
struct LogLevelColors
{
    QColor dot;
    QColor background;
};
LogLevelColors logLevelColors(const QString &level, bool dark, const QColor &primary);

// Paints a record: the dot, "#i " in bold grey then the message in monospace, the subtitle,
// the level background and a thin divider.
class LogRecordDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont messageFont();
};

} // namespace halvane
