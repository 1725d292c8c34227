// The sync page, its cards and the task editor, driven as a user would; the last test runs the
// editor end to end against the real daemon (local folder -> S3 folder, then two-way).
#include "core/settings/app_settings.h"
#include "core/util/await_future.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone_test_remotes.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"
#include "sync/sync_manager.h"
#include "sync/sync_tasks_model.h"
#include "sync/sync_texts.h"
#include "sync/ui/sync_page.h"
#include "sync/ui/sync_task_dialog.h"
#include "sync/ui/sync_task_list_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <mutex>

using namespace halvane;
using namespace halvane::test;

namespace {

// Answers the confirm dialog that is open (or opens next) with yes or no.
void answerConfirm(bool yes)
{
    // Remembers the dialog answered last, so a second call in a row waits for the next dialog
    // instead of clicking the one that is still closing. QPointer turns null when that dialog is
    // deleted, so a new one at the same address is not taken for it.
    static QPointer<ConfirmDialog> last;
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return openConfirmDialog() != nullptr && openConfirmDialog() != last
                && openConfirmDialog()->isVisible();
        },
        10000));
    last = openConfirmDialog();
    QTest::mouseClick(yes ? last->confirmButton() : last->cancelButton(), Qt::LeftButton);
}

// Uses a real table, model and manager, with only the job, the pickers and the navigation
// replaced. The tests can therefore check both what a widget shows and what ends up stored.
class SyncScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = std::make_unique<SyncSettingsTable>(SyncSettingsTable::syncTasks(makeTempDir("support")));
        model = std::make_unique<SyncTasksModel>(*table);
        SyncManagerServices services;
        // The job waits for the semaphore with the mutex held. A test that holds jobs must release
        // them before it locks the mutex itself, or neither side moves on.
        services.runJob = [this](const SyncJobArguments &job) {
            std::lock_guard lock(mutex);
            jobs.append(job);
            if (holdJobs)
                release.acquire();
            return RcloneRpcResult {};
        };
        // Stopping lets a held job finish. Without held jobs nothing is released, since a spare
        // permit would let a later held job straight through.
        services.stopGroup = [this](const QString &) {
            if (holdJobs)
                release.release();
        };
        manager = std::make_unique<SyncManager>(*table, model.get(), services);
    }

    SyncUiServices ui()
    {
        SyncUiServices s;
        s.manager = manager.get();
        s.model = model.get();
        s.settings = &settings;
        s.openRoute = [this](const QString &route) { routes.append(route); };
        // Both pickers read their member when they are called, so a test can set the next answer
        // after the dialog has been built.
        s.pickLocalFolder = [this](QWidget *) { return QtFuture::makeReadyFuture(nextLocal); };
        s.pickRemoteFolder
            = [this](const QString &, QWidget *) { return QtFuture::makeReadyFuture(nextRemote); };
        s.rcloneCacheDir = cacheDir;
        return s;
    }

    // Pairs the table with a function that reloads the model, so that a stored change can be
    // brought back to the widgets.
    SyncCardTable cardTable()
    {
        return SyncCardTable { *table, [this] { return model->loadSyncTasks(); } };
    }

    // Reads the table and not the model, so the checks see what was really written.
    QList<SyncTask> rows() { return awaitFuture(readSyncTasks(*table)); }

    std::mutex mutex;
    QList<SyncJobArguments> jobs;
    bool holdJobs = false;
    QSemaphore release;
    AppSettings settings;
    QStringList routes;
    // An empty value makes the picker return no folder.
    std::optional<QString> nextLocal;
    std::optional<PickedRemoteFolder> nextRemote;
    QString cacheDir = makeTempDir("rclone-cache");
    // The order matters at the end of a test: the manager is destroyed first, then the model, and
    // the table they both use last.
    std::unique_ptr<SyncSettingsTable> table;
    std::unique_ptr<SyncTasksModel> model;
    std::unique_ptr<SyncManager> manager;
};

} // namespace

TEST_F(SyncScreensTest, CardsShowTheirStatusLines)
{
    // The cards work out ages from the real time, so the failed attempt is placed relative to now.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SyncTask fresh;
    fresh.sourceRemote = "/a";
    fresh.dstRemote = "b:c";
    SyncTask failed = fresh;
    failed.dstRemote = "b:failed";
    failed.mode = SyncModeRclone::bisync;
    failed.lastExecuted = now.addSecs(-120);
    failed.failureCount = 2;
    // The card is expected to drop both "Exception: " and "Error: " in front of the message. The
    // lock path lies inside the cache directory and makes the delete-lock button appear.
    failed.error = "Exception: Error: prior lock file found: " + cacheDir + "/bisync/x.lck";
    SyncTask stopped = fresh;
    stopped.enabled = false;
    stopped.syncEvery = std::chrono::seconds(5400);

    // The cards are built from task values directly; no row is needed for the texts. Without a
    // last attempt the task is due now, and an unset interval is shown as 8 hours.
    SyncTaskListCard freshCard(fresh, ui(), cardTable());
    EXPECT_EQ(freshCard.statusLines(), QStringList { "Next try due now" });
    EXPECT_TRUE(freshCard.headerText().contains("Every: 8 hours"));
    EXPECT_EQ(freshCard.startStopButton()->accessibleName(), "Stop");
    // isHidden() is used because the card itself is never shown: isVisible() would be false for
    // all its children, while isHidden() is true only for a button that was hidden on purpose.
    EXPECT_TRUE(freshCard.resyncButton()->isHidden());

    SyncTaskListCard failedCard(failed, ui(), cardTable());
    const QStringList lines = failedCard.statusLines();
    ASSERT_GE(lines.size(), 3);
    // Only the beginning is compared, because the rest of the line holds a time that changes with
    // each run.
    EXPECT_TRUE(lines.at(0).startsWith("Last try was 2 minutes ago at ")) << lines.join("|").toStdString();
    EXPECT_TRUE(lines.contains("Failed 2 times."));
    EXPECT_TRUE(lines.contains("Last error: prior lock file found: " + cacheDir + "/bisync/x.lck"));
    EXPECT_FALSE(failedCard.resyncButton()->isHidden());
    EXPECT_FALSE(failedCard.deleteLockButton()->isHidden());

    SyncTaskListCard stoppedCard(stopped, ui(), cardTable());
    // 5400 s are 90 minutes, written as 1 hour, 30 minutes. A stopped task has no next try, so its
    // status lines stay empty.
    EXPECT_TRUE(stoppedCard.headerText().contains("Every: 1 hour, 30 minutes · Stopped"));
    EXPECT_EQ(stoppedCard.startStopButton()->accessibleName(), "Start");
    EXPECT_TRUE(stoppedCard.statusLines().isEmpty());

    QTest::mouseClick(freshCard.logsButton(), Qt::LeftButton);
    EXPECT_EQ(routes, QStringList { "/logs/" + syncTaskId(fresh) });
    // 480 minutes are 28800 s, which come out as whole hours without a minutes part.
    EXPECT_EQ(humanizeInterval(std::chrono::seconds(480 * 60)), "8 hours");
}

TEST_F(SyncScreensTest, ARunningTaskShowsProgressAndIsNotDeletedUnlessStopped)
{
    SyncTask task;
    task.sourceRemote = makeTempDir("running");
    writeFile(task.sourceRemote + "/a", "a");
    task.dstRemote = "b:c";
    task.mode = SyncModeRclone::bisync;
    awaitFuture(insertSyncTask(*table, task));
    // Has to be set before the run starts, or the job would finish at once and the card would have
    // nothing running to show.
    holdJobs = true;
    // The task counts as running as soon as this call returns, while its job waits for the
    // semaphore on another thread.
    QFuture<void> run = manager->runSyncTask(task);
    ASSERT_TRUE(manager->isRunning(task));

    SyncPage page(ui());
    // The page loads its rows asynchronously; waiting here also runs the event loop that delivers
    // them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.cards().size() == 1; }, 10000));
    SyncTaskListCard *card = page.cards().first();
    EXPECT_FALSE(card->resyncButton()->isEnabled());
    EXPECT_TRUE(card->statusLines().isEmpty()) << "no next-try line while running";

    // The future stays open while the questions are asked, so it can only be awaited after both
    // answers. Declining the second one must leave the row in place.
    QFuture<void> deleting = card->deleteTask();
    answerConfirm(true); // "Are you sure?"
    answerConfirm(false); // "Stop transfer?" declined
    awaitFuture(deleting);
    EXPECT_EQ(rows().size(), 1);

    // The stop was declined, so nothing has released the job yet. Awaiting the run before this
    // line would never end.
    release.release();
    awaitFuture(run);
}

TEST_F(SyncScreensTest, ANewTaskGetsTheDefaultsAndRunsOnce)
{
    SyncTaskDialog dialog(std::nullopt, ui(), cardTable());
    dialog.show();
    // Neither path is set at this point, so the click must not write a row.
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(rows().isEmpty()) << "nothing is stored without both paths";

    nextLocal = makeTempDir("source");
    writeFile(*nextLocal + "/file.txt", "x");
    // The argument chooses the picker: false asks for a local folder, true for a remote one.
    awaitFuture(dialog.pickSource(false));
    nextRemote = PickedRemoteFolder { "bucket:docs", "external_s3" };
    awaitFuture(dialog.pickDestination(true));
    EXPECT_EQ(dialog.sourceLabel()->text(), *nextLocal);
    EXPECT_EQ(dialog.destinationLabel()->text(), "bucket:docs");
    awaitFuture(dialog.saveSyncTaskDraft());
    EXPECT_FALSE(dialog.isVisible());

    const QList<SyncTask> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    const SyncTask &t = stored.first();
    EXPECT_EQ(t.mode, SyncModeRclone::copy);
    // These values were never entered: 8 * 3600 s is the default interval of 8 hours, and 50 is
    // the default limit for deletions in percent.
    EXPECT_EQ(t.syncEvery, std::optional(std::chrono::seconds(8 * 3600)));
    EXPECT_EQ(t.bisyncMaxDelete, std::optional(50));
    EXPECT_TRUE(t.fileWatcher);
    EXPECT_EQ(t.onlyWifi, std::optional(true));
    EXPECT_EQ(t.onlyWhileCharging, std::optional(false));
    EXPECT_EQ(t.onlyBatteryNotLow, std::optional(true));
    EXPECT_TRUE(t.enabled);
    EXPECT_EQ(t.dstAccountType, std::optional<QString>("external_s3"));
    // The double negation is true once lastExecuted has a value. Together the two conditions wait
    // for a run that has started, ended and been recorded, so the job count below is final.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !manager->isRunning(t) && !rows().first().lastExecuted.has_value() == false; }, 10000));
    std::lock_guard lock(mutex);
    EXPECT_EQ(jobs.size(), 1);
}

TEST_F(SyncScreensTest, TheEditorOffersGitignoreImportAndFollowsTheMode)
{
    SyncTaskDialog dialog(std::nullopt, ui(), cardTable());
    dialog.show();
    nextLocal = makeTempDir("repo");
    writeFile(*nextLocal + "/.gitignore", "build/\n*.o\n");
    // Finding a .gitignore opens a question before the pick is complete, so the future is kept and
    // awaited only after the answer.
    QFuture<void> picked = dialog.pickSource(false);
    answerConfirm(true);
    awaitFuture(picked);
    EXPECT_EQ(model->editState().filter, std::optional<QString>("build/\n*.o\n"));

    // A set filter is not replaced; the destination is never checked.
    awaitFuture(dialog.pickDestination(false));
    awaitFuture(dialog.pickSource(false));
    // Gives a dialog that was merely queued the chance to open, so that its absence means
    // something.
    QCoreApplication::processEvents();
    // The pointer may still refer to the dialog answered earlier, so a hidden one is accepted as
    // well.
    EXPECT_TRUE(openConfirmDialog() == nullptr || !openConfirmDialog()->isVisible());

    EXPECT_FALSE(dialog.fileWatcherRow()->isHidden());
    EXPECT_TRUE(dialog.maxDeleteRow()->isHidden());
    dialog.modePicker()->setCurrentIndex(dialog.modePicker()->findText("Two-way"));
    // Qt sends activated() only when a user picks an entry, not for setCurrentIndex(), so the
    // signal is emitted by hand.
    Q_EMIT dialog.modePicker()->activated(dialog.modePicker()->currentIndex());
    EXPECT_TRUE(dialog.fileWatcherRow()->isHidden());
    EXPECT_FALSE(dialog.maxDeleteRow()->isHidden());
    EXPECT_EQ(model->editState().fileWatcher, std::nullopt) << "the watcher flag keeps its value";

    QDialog *picker = dialog.openMaxDeletePicker();
    // 80 is entered first to show that the Default button sets 50 regardless of what the field
    // holds.
    picker->findChild<QSpinBox *>("maxDeleteValue")->setValue(80);
    for (QPushButton *button : picker->findChildren<QPushButton *>())
        if (button->text() == "Default")
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(model->editState().maxDelete, std::optional(50));
    EXPECT_EQ(dialog.maxDeleteChip()->text(), "50 %");

    QDialog *filter = dialog.openFilterDialog();
    filter->findChild<QPlainTextEdit *>("filterText")->setPlainText("");
    // Button texts may contain an ampersand that marks the shortcut key, so it is removed before
    // comparing.
    for (QPushButton *button : filter->findChildren<QPushButton *>())
        if (button->text().remove('&') == "OK")
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(model->editState().filter, std::optional<QString>("")) << "an emptied filter is the empty text";
}

TEST_F(SyncScreensTest, EditingADestinationMovesTheRowAndKeepsTheOutcome)
{
    const QString source = makeTempDir("watched");
    SyncTask old;
    old.sourceRemote = source;
    old.dstRemote = "box:one";
    old.fileWatcher = true;
    old.failureCount = 1;
    awaitFuture(insertSyncTask(*table, old));
    // The draft lives in the model and not in the dialog, so the new destination can be set there
    // first. The dialog still gets the old task, which tells the save which row to replace.
    model->editState() = SyncTaskEditState::fromTask(old);
    model->editState().destination = "box:two";
    SyncTaskDialog dialog(old, ui(), cardTable());
    awaitFuture(dialog.saveSyncTaskDraft());
    const QList<SyncTask> stored = rows();
    // The destination is part of a row's key, so a plain insert would have left two rows.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().dstRemote, "box:two");
    EXPECT_EQ(stored.first().failureCount, std::optional(1)) << "the outcome is kept";
}

TEST_F(SyncScreensTest, DeleteLockRemovesOnlyRcloneLockFiles)
{
    const QString lock = cacheDir + "/bisync/a..b.lck";
    writeFile(lock, "pid");
    const QString outside = makeTempDir("elsewhere") + "/x.lck";
    writeFile(outside, "keep");
    QDir().mkpath(cacheDir + "/bisync");
    // The link has a proper lock name inside the lock folder but points to a file elsewhere, so
    // checking the name alone would accept it.
    QFile::link(outside, cacheDir + "/bisync/link.lck");
    writeFile(cacheDir + "/bisync/notes.txt", "keep");

    // No value means success; a value is the error to show.
    EXPECT_EQ(deleteBisyncLockFile(lock, cacheDir), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_EQ(deleteBisyncLockFile(lock, cacheDir), std::nullopt) << "a lock that is gone shows nothing";
    // Refused are a lock file outside the cache, a link, a file with another ending and a path
    // that leaves the folder through "..".
    for (const QString &refused : { outside, cacheDir + "/bisync/link.lck", cacheDir + "/bisync/notes.txt",
             cacheDir + "/bisync/../bisync/../../elsewhere" }) {
        // A missing file counts as already deleted and gives no error, so such a path is skipped.
        // exists() follows links, hence the separate check for the link itself.
        if (!QFileInfo::exists(refused) && !QFileInfo(refused).isSymLink())
            continue;
        EXPECT_TRUE(deleteBisyncLockFile(refused, cacheDir).has_value()) << refused.toStdString();
    }
    // The file behind the link has to survive as well as the text file.
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(cacheDir + "/bisync/notes.txt"));
}

TEST_F(SyncScreensTest, EmptyPageAndEnablingWithWait)
{
    {
        // The inner block ends the page before a row is added, so only the card below deals with
        // the task.
        SyncPage page(ui());
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.showsEmptyState(); }, 10000));
    }
    SyncTask task;
    task.sourceRemote = makeTempDir("s");
    task.dstRemote = "b:c";
    task.enabled = false;
    awaitFuture(insertSyncTask(*table, task));
    awaitFuture(model->loadSyncTasks());
    SyncTaskListCard card(task, ui(), cardTable());
    // Starting asks whether to run now. Declining still stores the task as enabled but starts no
    // job.
    QFuture<void> started = card.start();
    answerConfirm(false); // "Wait"
    awaitFuture(started);
    EXPECT_TRUE(rows().first().enabled);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(jobs.isEmpty());
}

// The flow a user tries first, against the real daemon: a one-way task from a local folder to an
// S3 folder through the editor, run; then edited to two-way, a change on each side, run again.
TEST(SyncScreensJourney, OneWayToS3ThenTwoWay)
{
    // The variable names a CA bundle for AWS clients. It is cleared before this test first uses
    // the daemon, so that a value from the environment plays no part.
    qunsetenv("AWS_CA_BUNDLE");
    S3rverPeer &peer = S3rverPeer::shared();
    // A bucket of its own lets the test compare the complete listing below.
    const QString bucket = peer.createUniqueBucket(QStringLiteral("journey"));
    // Path style puts the bucket into the URL path instead of the host name, so the local endpoint
    // needs no host name per bucket.
    rcloneConfigCreate(getRcloneBridge(), QStringLiteral("s3journey"), QStringLiteral("s3"),
        QJsonObject { { "provider", "Other" }, { "access_key_id", peer.accessKey() },
            { "secret_access_key", peer.secretKey() }, { "endpoint", peer.endpoint() },
            { "region", "us-east-1" }, { "force_path_style", "true" } });
    const QString destination = "s3journey:" + bucket + "/docs";

    SyncSettingsTable table = SyncSettingsTable::syncTasks(makeTempDir("support"));
    SyncTasksModel model(table);
    // Empty services leave the job runner unreplaced, so the runs really go through rclone.
    SyncManager manager(table, &model, SyncManagerServices {});
    const QString local = makeTempDir("docs");
    writeFile(local + "/a.txt", "alpha");
    writeFile(local + "/sub/b.txt", "beta");
    SyncUiServices ui;
    ui.manager = &manager;
    ui.model = &model;
    // Only the folder pickers are replaced; they return the two fixed folders without opening a
    // window.
    ui.pickLocalFolder
        = [local](QWidget *) { return QtFuture::makeReadyFuture(std::optional<QString>(local)); };
    ui.pickRemoteFolder = [destination](const QString &, QWidget *) {
        return QtFuture::makeReadyFuture(std::optional<PickedRemoteFolder>({ destination, "external_s3" }));
    };

    SyncPage page(ui);
    page.show();
    // Created before saving, because the save itself starts the run whose signal is awaited.
    QSignalSpy finished(&manager, &SyncManager::runFinished);
    page.openNewTaskDialog();
    SyncTaskDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = page.window()->findChild<SyncTaskDialog *>()) != nullptr; }, 5000));
    QTest::mouseClick(dialog->sourceLocalButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->destinationRemoteButton(), Qt::LeftButton);
    // The picks complete asynchronously, and a save without both paths stores nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->destinationLabel()->text() == destination; }, 5000));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(daemonCli().listPaths(destination), (QStringList { "a.txt", "sub", "sub/b.txt" }));

    // Waits for the reload to end as well, since a card taken from the list during a reload could
    // be replaced.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.cards().size() == 1 && !model.loading(); }, 10000));
    page.cards().first()->modify();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = page.window()->findChild<SyncTaskDialog *>()) != nullptr; }, 5000));
    dialog->modePicker()->setCurrentIndex(dialog->modePicker()->findText("Two-way"));
    Q_EMIT dialog->modePicker()->activated(dialog->modePicker()->currentIndex());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return awaitFuture(readSyncTasks(table)).first().mode == SyncModeRclone::bisync; }, 10000));

    // rclone's first two-way run needs its resync: the card's Force resync.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A card keeps its own copy of the task. Using it before the page has rebuilt it would
            // start the resync with the old one-way mode.
            return page.cards().size() == 1 && page.cards().first()->task().mode == SyncModeRclone::bisync;
        },
        10000));
    QFuture<void> resync = page.cards().first()->forceResync();
    answerConfirm(true);
    awaitFuture(resync);
    // The text after << is evaluated only if the assertion fails, so the error is read only when
    // it has a value.
    ASSERT_FALSE(awaitFuture(readSyncTasks(table)).first().error.has_value())
        << awaitFuture(readSyncTasks(table)).first().error->toStdString();

    // Each side gets a file the other lacks: from-local.txt exists only locally and from-s3.txt
    // only in the bucket.
    writeFile(local + "/from-local.txt", "L");
    daemonCli().run({ "copyto", local + "/a.txt", destination + "/from-s3.txt" });
    // The row is read again so that the run gets the stored state after the resync, not an older
    // copy.
    awaitFuture(manager.runSyncTask(awaitFuture(readSyncTasks(table)).first()));
    const SyncTask after = awaitFuture(readSyncTasks(table)).first();
    ASSERT_FALSE(after.error.has_value()) << after.error->toStdString();
    EXPECT_TRUE(daemonCli().same(local, destination));
    // Equal sides alone would also result if the new file had been deleted from the bucket, so its
    // arrival in the local folder is checked separately.
    EXPECT_TRUE(QFileInfo::exists(local + "/from-s3.txt"));
}
