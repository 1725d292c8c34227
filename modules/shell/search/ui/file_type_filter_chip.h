#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace halvane {

// The chosen type above the results: its icon on a round background, the type key, and a
// delete button.
class FileTypeFilterChip : public QFrame
{
    Q_OBJECT

public:
    explicit FileTypeFilterChip(QWidget *parent = nullptr);

    void setType(const QString &key);
    QString text() const;
    QToolButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void deleted();

private:
    QLabel *m_avatar;
    QLabel *m_label;
    QToolButton *m_delete;
};

} // namespace halvane
