#pragma once

#include <QListWidget>

namespace halvane {

// The playlist rows. A drag reports where the row was dropped instead of moving it itself, so the
// playlist (and the player's) order stays the one source of truth; Delete removes the current row.
class PlaylistView : public QListWidget
{
    Q_OBJECT

public:
    explicit PlaylistView(QWidget *parent = nullptr);

    // The index a drop at this point stands for: the row under it, or after it in its lower half.
    int dropIndexAt(const QPoint &pos) const;

Q_SIGNALS:
    void rowDropped(int from, int dropIndex);
    void removeRequested(int row);

protected:
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace halvane
