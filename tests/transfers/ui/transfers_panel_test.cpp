// The transfers panel offscreen, over a manager and an animation on one fake clock: row texts,
// colours and buttons, the listed items, the header's actions, the opening and the drag.
#include "profiles/profile_state.h"
#include "support/fake_clock.h"
#include "transfers/transfer_manager.h"
#include "transfers/transfers_panel_rows.h"
#include "transfers/transfers_panel_state.h"
#include "transfers/ui/transfer_item_delegate.h"
#include "transfers/ui/transfer_list_model.h"
#include "transfers/ui/transfers_panel.h"
#include "transfers/ui/transfers_panel_animation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvane;
using namespace std::chrono_literals;

namespace {

// Drives a TransfersPanel inside an 800 by 600 host and checks what its model, delegate and header
// show. Items built here go into the manager through putTransfer or enqueue, and the tests
// announce them with notifyTransfersChanged before reading the rows. A separate state object opens
// and closes the panel, while the animation moves only as the fake clock is advanced. Other tests
// go the opposite way: they click or drag in the panel and then read the manager and the state. A
// larger ageSeconds gives an older item, which the row order checks rely on.
TransferItem makeItem(const QString &key, TransferQueueStatus status,
    FileTransferType type = FileTransferType::upload, std::optional<qint64> total = std::nullopt,
    std::optional<qint64> done = std::nullopt, int ageSeconds = 0)
{
    TransferItem item;
    item.batchId = QStringLiteral("batch");
    item.remoteKey = key;
    item.displayName = key;
    item.status = status;
    item.transferType = type;
    // Whatever is not a download, offline or zip transfer counts as an upload, so a backup item
    // gets the upload direction.
    item.direction = type == FileTransferType::download || type == FileTransferType::offline
            || type == FileTransferType::zip
        ? TransferDirection::download
        : TransferDirection::upload;
    // The fixed base date keeps ages comparable between items: age 40 is created 35 seconds before
    // age 5, whatever the real time is.
    item.createdAt = QDateTime(QDate(2026, 12, 31), QTime(12, 0)).addSecs(-ageSeconds);
    item.totalBytes = total;
    item.doneBytes = done;
    return item;
}

// Members are destroyed in reverse order, so the host deletes its child panel while the state, the
// manager and the clock that the panel was built with still exist. Keep the host declared after
// them.
class TransfersPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(800, 600);
        TransfersPanelHooks hooks;
        // The hooks collect messages instead of showing them, so a test can compare the exact
        // texts in order.
        hooks.showToast = [this](const QString &text) { toasts.append(text); };
        hooks.showError = [this](const QString &text) { errors.append(text); };
        panel = new TransfersPanel(manager, state, hooks, &host, clock);
        host.show();
    }

    void open()
    {
        state.openTransfersPanel();
        // 250 ms is the whole length of the animation, so the panel is at rest at its full height
        // when this returns. Calling it on an open panel is harmless, and the drag test does so.
        clock.advance(250ms);
    }

    QList<TransferRowAction> rowButtons(int row) const
    {
        QList<TransferRowAction> actions;
        const QModelIndex index = panel->model()->index(row);
        // The row's buttons are areas computed by the delegate, not widgets. They are derived from
        // the row's rectangle and its two role flags, so this reads the actions on offer without
        // painting anything.
        for (const auto &button : TransferItemDelegate::buttons(panel->listView()->visualRect(index),
                 index.data(TransferListModel::CanCancelRole).toBool(),
                 index.data(TransferListModel::CanRetryRole).toBool()))
            actions.append(button.action);
        return actions;
    }

    // The colour of the bar's start in the painted row.
    QColor barColor(int row) const
    {
        // Paints the row into an image of its own, 600 px wide with the origin at 0, so the
        // sampled position does not depend on where the list has scrolled or how wide it is.
        const QModelIndex index = panel->model()->index(row);
        QStyleOptionViewItem option;
        option.initFrom(panel->listView());
        option.rect = QRect(0, 0, 600, panel->delegate()->sizeHint(option, index).height());
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; clearing it first means that a colour found later
        // was really painted by the delegate.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        panel->delegate()->paint(&painter, option, index);
        painter.end();
        // The bar lies under the direction (18 px) and the name (16 px) lines, after 8 + 4 px.
        return image.pixelColor(18, 8 + 18 + 16 + 4 + 2);
    }

    // Hands the event straight to the target, so a y far outside the widget still arrives there,
    // as it would during a grabbed drag. The held buttons describe the state after the event,
    // which is why a release reports none.
    void sendMouse(QWidget *target, QEvent::Type type, int y)
    {
        const QPointF local(20, y);
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    test::FakeClock clock { 1'000'000 };
    ProfileState profiles;
    TransferManager manager { profiles, clock };
    TransfersPanelState state;
    QWidget host;
    TransfersPanel *panel = nullptr;
    QStringList toasts;
    QStringList errors;
};

// Once transfers end the panel still closes: by its chevron (a button for assistive technology),
// by Escape over the listing, and it never covers the listing's last rows.
TEST_F(TransfersPanelTest, ClosesByChevronAndEscapeAndKeepsTheListingAbove)
{
    // The layout is installed after SetUp has built the panel, so the bottom margin checked below
    // has to be set later than the panel's construction.
    auto *layout = new QVBoxLayout(&host);
    auto *listing = new QListView(&host);
    layout->addWidget(listing);
    host.activateWindow();
    // The listing can only take real keyboard focus in an active window, which the Escape part of
    // this test needs.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    TransferItem done = makeItem("a.bin", TransferQueueStatus::completed, FileTransferType::upload, 10, 10);
    manager.putTransfer(done);
    manager.notifyTransfersChanged();
    // With no progress text, the chevron checked below must be there for another reason: the panel
    // is open or has finished transfers to show.
    ASSERT_TRUE(manager.transferProgressText().isEmpty());

    open();
    ASSERT_TRUE(panel->chevronShown());
    EXPECT_TRUE(qobject_cast<QAbstractButton *>(panel->tapArea()));
    EXPECT_EQ(panel->tapArea()->accessibleName(), "Hide transfers");
    EXPECT_EQ(layout->contentsMargins().bottom(), panel->height());
    // A changed margin normally reaches the children with a later layout event. Activating the
    // layout applies it now, so the geometry compared next is up to date.
    layout->activate();
    EXPECT_LT(listing->geometry().bottom(), panel->geometry().top());

    // The accessible press.
    qobject_cast<QAbstractButton *>(panel->tapArea())->click();
    EXPECT_FALSE(state.isOpen());
    clock.advance(250ms);
    EXPECT_EQ(panel->tapArea()->accessibleName(), "Show transfers");
    EXPECT_TRUE(panel->chevronShown()) << "finished transfers can be shown again";

    open();
    listing->setFocus();
    QTest::keyClick(listing, Qt::Key_Escape);
    EXPECT_FALSE(state.isOpen());
    clock.advance(250ms);
    // Closed, the panel gives the space of the sheet back to the listing and reserves only the
    // chevron's height.
    EXPECT_EQ(layout->contentsMargins().bottom(), TransfersPanel::kChevronSize);
}

} // namespace

// Puts one item at a time through the model, the delegate and the header. Only the failed upload
// offers retry on its row, and only running items offer cancel; remove is there for each. Upload
// and backup rows show the last part of the key, whereas a download keeps its whole key, as in
// "docs/b.txt".
TEST_F(TransfersPanelTest, RowsShowTheirStatusTextColourAndButtons)
{
    open();
    const QColor primary = panel->palette().color(QPalette::Highlight);
    struct Case
    {
        TransferItem item;
        QString status;
        QColor color;
        QList<TransferRowAction> buttons;
        QString name;
        QString direction;
        QString error;
    };
    TransferItem failedUpload = makeItem(QStringLiteral("docs/a.txt"), TransferQueueStatus::error);
    // The row must drop the stacked prefixes and keep only the last part, "Access denied".
    failedUpload.error = QStringLiteral("Exception: Error: MinioError: Access denied");
    // In the running case, 500 of 2000 bytes give 25.00% and leave 1500 bytes, shown as 1.50 KB,
    // so a KB is 1000 bytes here. A running item without a total shows zero progress and 0 B left.
    // Both canceled and stopped read "CANCELED".
    const QList<Case> cases {
        { failedUpload, "FAILED", QColor(0xEF, 0x44, 0x44),
            { TransferRowAction::retry, TransferRowAction::remove }, "a.txt", "Upload", "Access denied" },
        { makeItem("docs/b.txt", TransferQueueStatus::error, FileTransferType::download), "FAILED",
            QColor(0xEF, 0x44, 0x44), { TransferRowAction::remove }, "docs/b.txt", "Download", {} },
        { makeItem("c.txt", TransferQueueStatus::completed, FileTransferType::upload, 10, 3), "DONE",
            QColor(0x22, 0xC5, 0x5E), { TransferRowAction::remove }, "c.txt", "Upload", {} },
        { makeItem("d.txt", TransferQueueStatus::queued), "IN QUEUE", primary, { TransferRowAction::remove },
            "d.txt", "Upload", {} },
        { makeItem("e.txt", TransferQueueStatus::waiting), "WAITING", primary, { TransferRowAction::remove },
            "e.txt", "Upload", {} },
        { makeItem("f.txt", TransferQueueStatus::canceled), "CANCELED", QColor(0xCA, 0x8A, 0x04),
            { TransferRowAction::remove }, "f.txt", "Upload", {} },
        { makeItem("g.zip", TransferQueueStatus::stopped, FileTransferType::zip), "CANCELED",
            QColor(0xCA, 0x8A, 0x04), { TransferRowAction::remove }, "g.zip", "Download", {} },
        { makeItem("photos/h.jpg", TransferQueueStatus::inProgress, FileTransferType::backup, 2000, 500),
            "25.00% - 1.50 KB left", primary, { TransferRowAction::cancel, TransferRowAction::remove },
            "h.jpg", "Upload", {} },
        { makeItem("i.bin", TransferQueueStatus::inProgress), "0.00% - 0 B left", primary,
            { TransferRowAction::cancel, TransferRowAction::remove }, "i.bin", "Upload", {} },
    };
    for (const Case &test : cases) {
        // Emptying the manager first leaves the case's item as the only row, so index 0 and the
        // header buttons reflect it alone.
        manager.removeAllTransfers();
        manager.putTransfer(test.item);
        manager.notifyTransfersChanged();
        const std::string label = test.item.remoteKey.toStdString();
        ASSERT_EQ(panel->model()->rowCount(), 1) << label;
        const QModelIndex row = panel->model()->index(0);
        EXPECT_EQ(row.data(TransferListModel::StatusRole).toString(), test.status) << label;
        EXPECT_EQ(row.data(Qt::DisplayRole).toString(), test.name) << label;
        EXPECT_EQ(row.data(TransferListModel::DirectionRole).toString(), test.direction) << label;
        EXPECT_EQ(row.data(TransferListModel::ErrorRole).toString(), test.error) << label;
        EXPECT_EQ(TransferItemDelegate::toneColor(
                      TransferRowTone(row.data(TransferListModel::ToneRole).toInt()), panel->palette()),
            test.color)
            << label;
        EXPECT_EQ(rowButtons(0), test.buttons) << label;
        const double fraction = row.data(TransferListModel::FractionRole).toDouble();
        // At a fraction of 0 the bar has no filled part at its start, so there is no tone colour
        // to sample.
        if (fraction > 0)
            EXPECT_EQ(barColor(0).rgb(), test.color.rgb()) << label;
        // Header: "Cancel all" for a running item, "Retry all" for a failed one, "Remove all" always here.
        EXPECT_EQ(
            panel->cancelAllButton()->isVisibleTo(panel), test.item.status == TransferQueueStatus::inProgress)
            << label;
        // This holds for the failed download too, although its own row has no retry button. The
        // header looks at the status, not at whether the item can be retried.
        EXPECT_EQ(panel->retryAllButton()->isVisibleTo(panel), test.item.status == TransferQueueStatus::error)
            << label;
        EXPECT_TRUE(panel->removeAllButton()->isVisibleTo(panel)) << label;
    }
    // A completed item counts as full even when its byte count lags: 3 of 10 bytes still gives
    // 1.0, while the running one gives 500 / 2000 = 0.25.
    EXPECT_DOUBLE_EQ(transferRowTexts(cases.at(2).item).fraction, 1.0);
    EXPECT_DOUBLE_EQ(transferRowTexts(cases.at(7).item).fraction, 0.25);
}

// Running items come first, oldest at the top; the other rows follow with the newest first. At
// most five queued items are listed, and they are the ones at the front of the queue, not the
// newest ones.
TEST_F(TransfersPanelTest, ListsActiveItemsAndFiveQueuedOnesRunningFirst)
{
    open();
    TransferItem running
        = makeItem("running-new", TransferQueueStatus::inProgress, FileTransferType::upload, 100, 10, 5);
    // The copy kept here and the one given to the manager share one cancel state, which is how the
    // check after "Cancel all" can see the cancel through this local item.
    running.cancellation = CancelToken();
    manager.putTransfer(
        makeItem("done-old", TransferQueueStatus::completed, FileTransferType::upload, 1, 1, 50));
    manager.putTransfer(running);
    manager.putTransfer(
        makeItem("running-old", TransferQueueStatus::inProgress, FileTransferType::upload, 100, 10, 40));
    manager.putTransfer(
        makeItem("failed-new", TransferQueueStatus::error, FileTransferType::upload, {}, {}, 1));
    // Ages fall from 30 to 11, so queued-00 is the oldest. The five listed are queued-00 to
    // queued-04, and newest first turns them round: queued-04 with age 26 leads and queued-00 with
    // age 30 ends.
    for (int i = 0; i < 20; ++i)
        manager.enqueue(makeItem(QStringLiteral("queued-%1").arg(i, 2, 10, QLatin1Char('0')),
            TransferQueueStatus::queued, FileTransferType::upload, 10, {}, 30 - i));
    manager.notifyTransfersChanged();

    QStringList names;
    for (const TransferItem &item : panel->model()->items())
        names.append(item.remoteKey);
    EXPECT_EQ(names,
        QStringList({ "running-old", "running-new", "failed-new", "queued-04", "queued-03", "queued-02",
            "queued-01", "queued-00", "done-old" }));

    // "Cancel all" stops every item, the 15 queued ones beyond the list too.
    QTest::mouseClick(panel->cancelAllButton(), Qt::LeftButton);
    EXPECT_TRUE(manager.queue().isEmpty());
    EXPECT_TRUE(running.cancellation->isCancelled());
    // Only the 20 queued items have become canceled at this point. The two running ones are not
    // counted, since a running transfer is asked to stop through its token.
    EXPECT_EQ(manager.transfersWithStatuses({ TransferQueueStatus::canceled }).size(), 20);
    // The limit of five applies to queued items only. Once canceled, all 20 are listed beside the
    // two running, the failed and the finished one: 20 + 4 = 24.
    EXPECT_EQ(panel->model()->rowCount(), 24);

    QTest::mouseClick(panel->removeAllButton(), Qt::LeftButton);
    EXPECT_EQ(panel->model()->rowCount(), 0);
    EXPECT_TRUE(manager.activeTransfers().isEmpty());
    EXPECT_EQ(panel->titleLabel()->text(), "Transfers");
    EXPECT_FALSE(panel->removeAllButton()->isVisibleTo(panel));
    EXPECT_FALSE(panel->retryAllButton()->isVisibleTo(panel));
}

// A change of one item formats and repaints its row alone, and the rows' items are the manager's
// as they are now, not copies from the refresh before.
TEST_F(TransfersPanelTest, AChangedItemUpdatesItsRowAlone)
{
    open();
    // Ages 10, 9 and 8 put f0, f1 and f2 in rows 0, 1 and 2, because running items are listed
    // oldest first.
    for (int i = 0; i < 3; ++i)
        manager.putTransfer(makeItem(QStringLiteral("f%1.bin").arg(i), TransferQueueStatus::inProgress,
            FileTransferType::upload, 1000, 0, 10 - i));
    manager.notifyTransfersChanged();
    ASSERT_EQ(panel->model()->rowCount(), 3);
    // The spies start after the first fill, so they count only what the later changes cause.
    QSignalSpy changed(panel->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(panel->model(), &QAbstractItemModel::modelReset);

    // Batch, key and age are the same as before, so this replaces the stored item and it keeps row
    // 1.
    manager.putTransfer(
        makeItem("f1.bin", TransferQueueStatus::inProgress, FileTransferType::upload, 1000, 500, 9));
    manager.notifyTransfersChanged();
    // A reset would make the view drop its selection and lay out every row again, so a mere
    // progress change must not cause one.
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The signal's first two arguments are the top left and bottom right index; both in row 1
    // means that one row is repainted.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_EQ(panel->model()->rowTexts(1).status, "50.00% - 500 B left");
    EXPECT_EQ(panel->model()->rowTexts(0).status, "0.00% - 1 KB left");
    EXPECT_EQ(panel->model()->itemAt(1)->doneBytes, 500);

    // Nothing that a row shows changed: nothing repaints.
    manager.notifyTransfersChanged();
    EXPECT_EQ(changed.count(), 1);

    // An item that ends moves to the others: its row and texts follow it.
    manager.putTransfer(
        makeItem("f0.bin", TransferQueueStatus::completed, FileTransferType::upload, 1000, 1000, 10));
    manager.notifyTransfersChanged();
    QStringList statuses;
    for (int row = 0; row < panel->model()->rowCount(); ++row)
        statuses.append(panel->model()->rowTexts(row).status);
    // f0 leaves row 0 for the last row, since finished items come after running ones, and f1 and
    // f2 each move up by one.
    EXPECT_EQ(statuses, QStringList({ "50.00% - 500 B left", "0.00% - 1 KB left", "DONE" }));
    EXPECT_EQ(panel->model()->itemAt(2)->remoteKey, "f0.bin");
}

// The panel is never opened here, yet the model is filled and the button works. Five rows stand
// for 20 queued items, and removing must reach the 15 that have no row.
TEST_F(TransfersPanelTest, RemoveAllEmptiesTheWholeQueue)
{
    for (int i = 0; i < 20; ++i)
        manager.enqueue(makeItem(QStringLiteral("q%1").arg(i), TransferQueueStatus::queued));
    manager.notifyTransfersChanged();
    EXPECT_EQ(panel->model()->rowCount(), 5);
    QTest::mouseClick(panel->removeAllButton(), Qt::LeftButton);
    EXPECT_TRUE(manager.queue().isEmpty());
    EXPECT_EQ(panel->model()->rowCount(), 0);
}

// Removing a running item does not end its worker at once, so a report can still come in
// afterwards. That late update must not bring the row back.
TEST_F(TransfersPanelTest, RemovedRowStaysGoneWhenItsWorkerReports)
{
    open();
    TransferItem running
        = makeItem("big.iso", TransferQueueStatus::inProgress, FileTransferType::upload, 100, 40);
    manager.putTransfer(running);
    manager.notifyTransfersChanged();
    ASSERT_EQ(panel->model()->rowCount(), 1);
    QListView *list = panel->listView();
    const QRect rect = list->visualRect(panel->model()->index(0));
    // The flags match a running item, which can be cancelled but not retried. Remove is the last
    // button, and the click goes to the viewport at its centre because the list receives the mouse
    // for its painted rows.
    const auto buttons = TransferItemDelegate::buttons(rect, true, false);
    ASSERT_EQ(buttons.last().action, TransferRowAction::remove);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, buttons.last().rect.center());
    EXPECT_EQ(panel->model()->rowCount(), 0);

    TransferItem ended = running;
    ended.status = TransferQueueStatus::canceled;
    manager.applyTransferUpdate(ended, false, false);
    manager.notifyTransfersChanged();
    EXPECT_EQ(panel->model()->rowCount(), 0);
}

// The button is shown because items have failed, but neither a download nor a zip can be started
// again from here. The click must explain this, queue nothing and leave both items failed.
TEST_F(TransfersPanelTest, RetryAllWithOnlyFailedDownloadsShowsTheToast)
{
    open();
    manager.putTransfer(makeItem("movie.mkv", TransferQueueStatus::error, FileTransferType::download));
    manager.putTransfer(makeItem("album.zip", TransferQueueStatus::error, FileTransferType::zip));
    manager.notifyTransfersChanged();
    ASSERT_TRUE(panel->retryAllButton()->isVisibleTo(panel));
    QTest::mouseClick(panel->retryAllButton(), Qt::LeftButton);
    EXPECT_EQ(toasts,
        QStringList {
            "No retriable transfers. Media backup or download transfers must be retried at their source." });
    EXPECT_TRUE(manager.queue().isEmpty());
    EXPECT_EQ(manager.transfersWithStatuses({ TransferQueueStatus::error }).size(), 2);
}

// The animation's value is the plain share of time, while its height follows the curve. After 32
// ms the value is 0.128 but the height is already about 61 of 300, because an ease-out starts
// fast.
TEST_F(TransfersPanelTest, OpensAndClosesIn250MsThroughTheEaseOutCurve)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    EXPECT_FALSE(panel->isVisible());

    state.openTransfersPanel();
    clock.advance(32ms);
    EXPECT_DOUBLE_EQ(panel->animation().value(), 32.0 / 250);
    EXPECT_NEAR(panel->animation().height(), 300 * curve.valueForProgress(32.0 / 250), 1e-9);
    // Below 65 px the sheet is an empty box of the animated height.
    ASSERT_LT(panel->animation().height(), 65);
    EXPECT_FALSE(panel->sheetContentShown());
    // Open, the chevron is there to close it, in every state.
    EXPECT_EQ(panel->height(), TransfersPanel::kChevronSize + panel->sheetHeight());
    // The steps add up to 32 + 48 + 169 = 249 ms, still running, and the last millisecond
    // completes the 250.
    clock.advance(48ms);
    EXPECT_GE(panel->animation().height(), 65);
    EXPECT_TRUE(panel->sheetContentShown());
    clock.advance(169ms);
    EXPECT_TRUE(panel->animation().isRunning());
    clock.advance(1ms);
    EXPECT_FALSE(panel->animation().isRunning());
    EXPECT_DOUBLE_EQ(panel->animation().height(), 300);
    // Clamped to 255, at the bottom of the page, full width.
    EXPECT_EQ(panel->sheetHeight(), 255);
    // The animated height runs to 300 while the sheet stops at 255. With the 28 px chevron above
    // it the panel is 283 px high and starts at y = 317.
    EXPECT_EQ(panel->geometry(), QRect(0, 600 - 255 - 28, 800, 255 + 28));
    EXPECT_EQ(panel->titleLabel()->text(), "Transfers");
    EXPECT_FALSE(panel->removeAllButton()->isVisibleTo(panel));
    EXPECT_TRUE(panel->chevronShown()) << "no progress text, yet the open panel can be closed";

    state.closeTransfersPanel();
    clock.advance(250ms);
    EXPECT_DOUBLE_EQ(panel->animation().value(), 0);
    // With no transfers at all, the closed panel disappears completely and does not even leave its
    // chevron.
    EXPECT_FALSE(panel->isVisible());
}

// Starts from a closed panel with a transfer under way: the chevron alone is visible, a click on
// it opens the sheet, and the title takes over the manager's progress text in place of
// "Transfers".
TEST_F(TransfersPanelTest, ProgressTextShowsTheChevronAndTheHeader)
{
    TransferItem running
        = makeItem("a.bin", TransferQueueStatus::inProgress, FileTransferType::upload, 2000, 500);
    manager.noteBatchActivity(running.batchId);
    manager.putTransfer(running);
    manager.notifyTransfersChanged();
    ASSERT_FALSE(manager.transferProgressText().isEmpty());
    EXPECT_TRUE(panel->chevronShown());
    EXPECT_EQ(panel->geometry(), QRect(0, 600 - 28, 800, 28)) << "closed: only the tap area";
    // A tap on the chevron opens the panel.
    QTest::mouseClick(panel->tapArea(), Qt::LeftButton);
    EXPECT_TRUE(state.isOpen());
    clock.advance(250ms);
    EXPECT_EQ(panel->titleLabel()->text(), manager.transferProgressText());
    EXPECT_EQ(panel->height(), 28 + 255);
}

// A drag lowers the value by its distance over 300, the full animated height. Exactly half, 150
// px, leaves 0.5 and stays open; 151 px leaves just under half and closes.
TEST_F(TransfersPanelTest, DragEndingAtHalfStaysOpenBelowCloses)
{
    open();
    struct Case
    {
        int downPixels;
        bool open;
    };
    for (const Case &test : { Case { 150, true }, Case { 151, false }, Case { -80, true } }) {
        // The 151 px case leaves the panel closed, so each round has to open it again and begin at
        // value 1.
        open();
        QWidget *header = panel->header();
        sendMouse(header, QEvent::MouseButtonPress, 10);
        // Upward parts of a drag do nothing.
        sendMouse(header, QEvent::MouseMove, 0);
        // The distance counts from the previous move at y = 0, not from the press at y = 10, so a
        // move to 150 is a full 150 px. For -80 the move goes up and the value stays 1.
        sendMouse(header, QEvent::MouseMove, test.downPixels);
        EXPECT_DOUBLE_EQ(panel->animation().value(), 1 - std::max(0, test.downPixels) / 300.0)
            << test.downPixels;
        // Releasing at the same y adds no distance, so the decision rests on the value just
        // checked. The clock then lets the sheet run on to fully open or fully closed.
        sendMouse(header, QEvent::MouseButtonRelease, test.downPixels);
        EXPECT_EQ(state.isOpen(), test.open) << test.downPixels;
        clock.advance(250ms);
        EXPECT_DOUBLE_EQ(panel->animation().value(), test.open ? 1 : 0) << test.downPixels;
    }
}
