/*
 * Shows transfers in a sheet that slides up from the bottom of a host widget. Changes in the
 * manager lead to rebuild(), which refreshes the model, title and buttons and ends in layOut();
 * every changed() of the animation leads to layOut() too, which places the panel and reserves room
 * for it in the host's layout. Whether the panel is open is kept in TransfersPanelState: taps,
 * keys and the end of a drag change it, and its signal starts the animation. Row actions from the
 * delegate, the context menu and the Delete key meet in runRowAction().
 */
#include "transfers/ui/transfers_panel.h"

#include "transfers/transfer_manager.h"
#include "transfers/transfers_panel_rows.h"
#include "transfers/transfers_panel_state.h"
#include "transfers/ui/transfer_icons.h"
#include "transfers/ui/transfer_item_delegate.h"
#include "transfers/ui/transfer_list_model.h"
#include "transfers/ui/transfers_panel_animation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {

QToolButton *headerButton(QWidget *parent, const QString &text, const QString &icon, const QColor &color)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setIcon(transferIcon(icon, color));
    button->setIconSize(QSize(18, 18));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
    return button;
}

} // namespace

// The children are created in the order the class declares them, so m_sheet exists before
// m_header, and m_header before the title and buttons placed in it. Manager and state are held by
// reference and must outlive the panel.
TransfersPanel::TransfersPanel(TransferManager &manager, TransfersPanelState &state,
    TransfersPanelHooks hooks, QWidget *parent, Clock &clock)
    : QWidget(parent)
    , m_manager(manager)
    , m_state(state)
    , m_hooks(std::move(hooks))
    , m_animation(new TransfersPanelAnimation(clock, this))
    , m_model(new TransferListModel(manager, this))
    , m_delegate(new TransferItemDelegate(this))
    , m_tapArea(new QToolButton(this))
    , m_sheet(new QWidget(this))
    , m_header(new QWidget(m_sheet))
    , m_title(new QLabel(m_header))
    , m_cancelAll(
          headerButton(m_header, QStringLiteral("Cancel all"), QStringLiteral("cancel"), transferOrange()))
    , m_retryAll(headerButton(m_header, QStringLiteral("Retry all"), QStringLiteral("retry"), transferBlue()))
    , m_removeAll(
          headerButton(m_header, QStringLiteral("Remove all"), QStringLiteral("remove"), transferRed()))
    , m_list(new QListView(m_sheet))
    , m_host(parent)
{
    setObjectName(QStringLiteral("transfersPanel"));
    setAccessibleName(QStringLiteral("Transfers"));
    m_tapArea->setObjectName(QStringLiteral("transfersTapArea"));
    m_tapArea->setCursor(Qt::PointingHandCursor);
    m_tapArea->setFocusPolicy(Qt::TabFocus);
    m_tapArea->installEventFilter(this);
    // A button for assistive technology: its press toggles (pointer and keys go through the filter).
    connect(m_tapArea, &QToolButton::clicked, this, [this] { m_state.toggleTransfersPanel(); });
    m_header->installEventFilter(this);

    auto *sheetLayout = new QVBoxLayout(m_sheet);
    sheetLayout->setContentsMargins(0, 6, 0, 0);
    sheetLayout->setSpacing(0);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(16, 4, 8, 4);
    headerLayout->setSpacing(4);
    m_title->setObjectName(QStringLiteral("transfersTitle"));
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(kTitlePixels);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setMinimumWidth(80);
    m_title->installEventFilter(this);
    headerLayout->addWidget(m_title, 1);
    headerLayout->addWidget(m_cancelAll);
    headerLayout->addWidget(m_retryAll);
    headerLayout->addWidget(m_removeAll);
    sheetLayout->addWidget(m_header);
    auto *divider = new QFrame(m_sheet);
    divider->setFrameShape(QFrame::NoFrame);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, dividerPalette.color(QPalette::Mid));
    divider->setPalette(dividerPalette);
    sheetLayout->addWidget(divider);
    m_list->setObjectName(QStringLiteral("transfersList"));
    m_list->setAccessibleName(QStringLiteral("Transfers"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->installEventFilter(this);
    sheetLayout->addWidget(m_list, 1);

    connect(m_delegate, &TransferItemDelegate::actionTriggered, this, &TransfersPanel::runRowAction);
    connect(m_list, &QListView::customContextMenuRequested, this, &TransfersPanel::showRowMenu);
    // "Cancel all" stops every item, queued ones past the listed five too.
    connect(m_cancelAll, &QToolButton::clicked, this, [this] { m_manager.cancelAllTransfers(); });
    connect(m_retryAll, &QToolButton::clicked, this,
        [this] { (void)retryFailedUploads(m_manager, m_hooks.showToast, m_hooks.showError); });
    connect(m_removeAll, &QToolButton::clicked, this, [this] { m_manager.removeAllTransfers(); });

    connect(&m_manager, &TransferManager::changed, this, &TransfersPanel::rebuild);
    connect(&m_manager, &TransferManager::transferProgressTextChanged, this, &TransfersPanel::rebuild);
    connect(&m_state, &TransfersPanelState::changed, this, [this] {
        updateTapName();
        if (m_state.isOpen())
            m_animation->forward();
        else
            m_animation->reverse();
    });
    connect(m_animation, &TransfersPanelAnimation::changed, this, &TransfersPanel::layOut);
    // The signals are connected before this call and before setValue() below, so a change raised
    // by either reaches the panel. For an open state setValue(1) moves the new animation from 0
    // and so runs layOut() at once; for a closed one the value stays 0, nothing is emitted, and
    // rebuild() does the first layout.
    state.follow(manager);
    if (m_host)
        m_host->installEventFilter(this);
    // A page made while the panel is open shows it open at once.
    m_animation->setValue(state.isOpen() ? 1 : 0);
    rebuild();
    raise();
}

TransfersPanel::~TransfersPanel() = default;

// A fully open animation gives 300, which is clamped to 255, while 200 stays 200. Below 65 the
// height passes unclamped, so the panel can shrink smoothly to 0; a clamp there would hold it at
// 65 until the end.
int TransfersPanel::sheetHeight() const
{
    const double height = m_animation->height();
    if (height < kMinSheet)
        return int(std::lround(height));
    return int(std::lround(std::clamp(height, double(kMinSheet), double(kMaxSheet))));
}

// Compares the height before rounding: at 64.7 sheetHeight() already gives 65, but the content is
// still hidden. layOut() and paintEvent() both ask here, so the list and its background appear
// together.
bool TransfersPanel::sheetContentShown() const
{
    return m_animation->height() >= kMinSheet;
}

bool TransfersPanel::chevronShown() const
{
    // Whenever there is something to close or to show again, not only while a text is shown.
    return m_state.isOpen() || !m_manager.transferProgressText().isEmpty() || m_model->rowCount() > 0;
}

// The order matters: the refresh comes first, as the rows decide the buttons and chevronShown(),
// and the title is set before fitTitle() measures it. layOut() comes last, because the first row
// arriving or the last one going can add or remove the tap area.
void TransfersPanel::rebuild()
{
    m_model->refresh();
    const QString progress = m_manager.transferProgressText();
    m_title->setText(progress.isEmpty() ? QStringLiteral("Transfers") : progress);
    fitTitle();
    // From the rows: the items themselves are not copied on every change.
    TransfersHeaderButtons buttons;
    buttons.removeAll = m_model->rowCount() > 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        buttons.cancelAll |= m_model->rowTexts(row).canCancel;
        buttons.retryAll |= m_model->rowTexts(row).tone == TransferRowTone::failed;
    }
    // Showing or hiding a button changes the width left for the title; its resize reaches
    // eventFilter(), which fits the title again.
    m_cancelAll->setVisible(buttons.cancelAll);
    m_retryAll->setVisible(buttons.retryAll);
    m_removeAll->setVisible(buttons.removeAll);
    updateTapName();
    layOut();
}

void TransfersPanel::updateTapName()
{
    const QString name
        = m_state.isOpen() ? QStringLiteral("Hide transfers") : QStringLiteral("Show transfers");
    m_tapArea->setAccessibleName(name);
    m_tapArea->setToolTip(name);
}

// Starts from 15 px each time and not from the current font, so a shrunken title grows again once
// the text is shorter or the width larger. The size follows from text and width alone, so a
// further call from the title's own resize settles on the same font.
void TransfersPanel::fitTitle()
{
    // At most two lines: a long text steps down from 15 px to 10 px, and is cut at two lines there.
    const int width = std::max(1, m_title->width());
    QFont font = m_title->font();
    int pixels = kTitlePixels;
    // Tries 15 down to 11 and stops at the first size that fits in two lines. When none does, the
    // loop ends with 10, which is used without measuring.
    for (; pixels > 10; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, m_title->text()).height()
            <= metrics.lineSpacing() * 2)
            break;
    }
    font.setPixelSize(pixels);
    if (font != m_title->font())
        m_title->setFont(font);
    m_title->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2 + 2);
}

// In a host 600 px high, with the chevron shown and the sheet at 255, the panel is 283 px high,
// starts at y = 317, and the host layout's bottom margin becomes 283. With no chevron and a sheet
// of 0 the panel hides itself and the margin goes back to 0.
void TransfersPanel::layOut()
{
    const int tap = chevronShown() ? kChevronSize : 0;
    const int sheet = sheetHeight();
    const int width = m_host ? m_host->width() : this->width();
    const int hostHeight = m_host ? m_host->height() : tap + sheet;
    setGeometry(0, hostHeight - tap - sheet, width, tap + sheet);
    m_tapArea->setGeometry(0, 0, width, tap);
    m_tapArea->setVisible(tap > 0);
    m_sheet->setGeometry(0, tap, width, sheet);
    m_sheet->setVisible(sheetContentShown());
    setVisible(tap + sheet > 0);
    // The listing below ends above the panel, so its last rows stay in reach.
    if (m_host && m_host->layout()) {
        QMargins margins = m_host->layout()->contentsMargins();
        // Set only when it differs, as new margins make the host lay itself out again and this
        // method runs on every animation step.
        if (margins.bottom() != tap + sheet) {
            margins.setBottom(tap + sheet);
            m_host->layout()->setContentsMargins(margins);
        }
    }
    m_tapArea->update();
    update();
}

void TransfersPanel::paintEvent(QPaintEvent *)
{
    if (!sheetContentShown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet = m_sheet->geometry();
    // The rounded rectangle gives the top corners their 16 px radius, and the plain one, starting
    // 16 px lower, squares the bottom corners. simplified() merges both into one outline; without
    // it the pen would also draw the edges that lie inside the shape.
    QPainterPath path;
    path.addRoundedRect(sheet, 16, 16);
    path.addRect(sheet.adjusted(0, 16, 0, 0));
    path.setFillRule(Qt::WindingFill);
    QColor edge = palette().color(QPalette::Shadow);
    edge.setAlphaF(0.25);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawPath(path.simplified());
}

void TransfersPanel::dragSheetBy(qreal dy)
{
    // Only downward drags move the sheet.
    if (dy <= 0)
        return;
    // A move of 30 px lowers the value by 0.1. This leaves m_state alone until endSheetDrag()
    // decides, and setValue() also stops a run in progress, which would otherwise work against the
    // pointer.
    m_animation->setValue(m_animation->value() - dy / TransfersPanelAnimation::kMaxHeight);
}

// Exactly half counts as open: from fully open, a drag of 150 px leaves 0.5 and asks for open,
// while one of 180 px leaves 0.4 and closes.
void TransfersPanel::endSheetDrag()
{
    if (m_animation->value() >= 0.5)
        m_state.openTransfersPanel();
    else
        m_state.closeTransfersPanel();
}

void TransfersPanel::runRowAction(int row, TransferRowAction action)
{
    // Looked up at the moment of the action, since the list may have changed while a menu was
    // open; a transfer that is gone is ignored. The optional holds its own copy, so the item stays
    // valid while the manager changes its list.
    const std::optional<TransferItem> found = m_model->itemAt(row);
    if (!found)
        return;
    const TransferItem &item = *found;
    switch (action) {
    case TransferRowAction::cancel:
        m_manager.cancelTransfer(item);
        break;
    case TransferRowAction::retry:
        (void)retryTransfer(m_manager, item, m_hooks.showError);
        break;
    case TransferRowAction::remove:
        m_manager.removeTransfer(item);
        break;
    }
}

void TransfersPanel::showRowMenu(const QPoint &pos)
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid())
        return;
    // A reference into the model's rows, so it is read only while the menu is being built. The
    // menu's actions run after this method has returned and therefore capture the row number and
    // action by value.
    const TransferRowTexts &row = m_model->rowTexts(index.row());
    // A popup, not a loop of its own: the page under the panel may close while it is open.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Transfer actions"));
    const int rowNumber = index.row();
    const auto add = [&](TransferRowAction action) {
        menu->addAction(transferIcon(action == TransferRowAction::cancel ? QStringLiteral("cancel")
                               : action == TransferRowAction::retry     ? QStringLiteral("retry")
                                                                        : QStringLiteral("remove"),
                           TransferItemDelegate::actionColor(action)),
            TransferItemDelegate::actionText(action), this,
            [this, rowNumber, action] { runRowAction(rowNumber, action); });
    };
    if (row.canCancel)
        add(TransferRowAction::cancel);
    if (row.canRetry)
        add(TransferRowAction::retry);
    add(TransferRowAction::remove);
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}

bool TransfersPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        layOut();
        return false;
    }
    // Escape anywhere over the listing closes an open panel (a text field's Escape stays its own).
    if (watched == m_host && m_state.isOpen()
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Accepting the ShortcutOverride claims Escape before a shortcut can take it, so the key
        // then arrives as a KeyPress. Only that second event closes the panel, so one press acts
        // once.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            m_state.closeTransfersPanel();
        return true;
    }
    if (watched == m_title && event->type() == QEvent::Resize) {
        fitTitle();
        return false;
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && m_list->currentIndex().isValid()) {
            runRowAction(m_list->currentIndex().row(), TransferRowAction::remove);
            return true;
        }
        return false;
    }
    // Replaces the button's own painting: returning true keeps QToolButton from drawing itself,
    // which is why the focus frame has to be drawn here as well.
    if (watched == m_tapArea && event->type() == QEvent::Paint) {
        QPainter painter(m_tapArea);
        const QRectF icon((m_tapArea->width() - kChevronSize) / 2.0, 0, kChevronSize, kChevronSize);
        // Points down to close an open panel, up to open a closed one.
        paintTransferIcon(painter,
            m_state.isOpen() ? QStringLiteral("chevron-down") : QStringLiteral("chevron-up"),
            palette().color(QPalette::Text), icon);
        if (m_tapArea->hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            painter.drawRect(icon.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        return true;
    }
    // Swallowing these keys keeps the button from also turning Space into clicked(), which would
    // toggle the panel a second time.
    if (watched == m_tapArea && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_state.toggleTransfersPanel();
            return true;
        }
        return false;
    }
    if (watched != m_tapArea && watched != m_header)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragging = true;
        m_dragMoved = false;
        // Screen coordinates, because the panel moves under the pointer during a drag and
        // positions local to the widget would shift with it.
        m_dragY = mouse->globalPosition().y();
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const qreal y = mouse->globalPosition().y();
        // Less than 4 px of travel still counts as a tap. m_dragY stays at the press point until
        // then, so the first step includes that travel: after a press at 500, a move to 503 is
        // ignored and one to 505 drags by 5.
        if (!m_dragMoved && std::abs(y - m_dragY) < 4)
            return true;
        m_dragMoved = true;
        dragSheetBy(y - m_dragY);
        m_dragY = y;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragging)
            return false;
        m_dragging = false;
        // A press without a drag toggles the panel on the tap area and does nothing on the header.
        if (m_dragMoved)
            endSheetDrag();
        else if (watched == m_tapArea)
            m_state.toggleTransfersPanel();
        return true;
    }
    default:
        return false;
    }
}

} // namespace halvane
