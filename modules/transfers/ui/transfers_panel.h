#pragma once

#include "core/util/clock.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;

namespace halvane {

class TransferItemDelegate;
class TransferListModel;
class TransferManager;
class TransfersPanelAnimation;
class TransfersPanelState;
enum class TransferRowAction;

struct TransfersPanelHooks
{
    // "Retry all" with nothing to retry.
    std::function<void(const QString &text)> showToast;
    // A retry that cannot go to its connection.
    std::function<void(const QString &text)> showError;
};

// The sheet at the bottom of the file-browser page that lists the manager's transfers. It keeps
// itself at the bottom of its parent, full width: a tap area with a chevron (a button "Hide/Show
// transfers", there while the panel is open or has anything to show) over the sheet, whose height follows the
// opening animation (a box of its own below 65 px, the list from there, at most 255 px). Dragging the header
// down closes it.
class TransfersPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChevronSize = 28;
    static constexpr int kMinSheet = 65;
    static constexpr int kMaxSheet = 255;
    static constexpr int kTitlePixels = 15;

    TransfersPanel(TransferManager &manager, TransfersPanelState &state, TransfersPanelHooks hooks,
        QWidget *parent, Clock &clock = systemClock());
    ~TransfersPanel() override;

    TransfersPanelAnimation &animation() const { return *m_animation; }
    TransferListModel *model() const { return m_model; }
    QListView *listView() const { return m_list; }
    TransferItemDelegate *delegate() const { return m_delegate; }
    QWidget *tapArea() const { return m_tapArea; }
    QWidget *header() const { return m_header; }
    QLabel *titleLabel() const { return m_title; }
    QToolButton *cancelAllButton() const { return m_cancelAll; }
    QToolButton *retryAllButton() const { return m_retryAll; }
    QToolButton *removeAllButton() const { return m_removeAll; }
    // The sheet's height now: the animated height below 65 px, else clamped to 65…255.
    int sheetHeight() const;
    bool sheetContentShown() const;
    bool chevronShown() const;

    // The header's drag: down by dy pixels lowers the opening by dy / 300; the end opens or
    // closes at the half.
    void dragSheetBy(qreal dy);
    void endSheetDrag();

    void runRowAction(int row, TransferRowAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void layOut();
    void fitTitle();
    void showRowMenu(const QPoint &pos);
    void updateTapName();

    TransferManager &m_manager;
    TransfersPanelState &m_state;
    TransfersPanelHooks m_hooks;
    TransfersPanelAnimation *m_animation;
    TransferListModel *m_model;
    TransferItemDelegate *m_delegate;
    QToolButton *m_tapArea;
    QWidget *m_sheet;
    QWidget *m_header;
    QLabel *m_title;
    QToolButton *m_cancelAll;
    QToolButton *m_retryAll;
    QToolButton *m_removeAll;
    QListView *m_list;
    QPointer<QWidget> m_host;
    bool m_dragging = false;
    bool m_dragMoved = false;
    qreal m_dragY = 0;
};

} // namespace halvane
