/*
 * Runs 21 tasks through the queue, with promises that the test finishes by hand so that it decides
 * when a slot becomes free.
 */
#include "shell/filebrowser/thumbnail_task_queue.h"

#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

namespace halvane {
namespace {

TEST(ThumbnailTaskQueue, FiveRunNewestFirstAndTheOldestWaitingIsDropped)
{
    ThumbnailTaskQueue queue;
    QList<int> started;
    // Index 0 stays unused: task i has its promise at work[i] but its future at futures[i - 1].
    QList<std::shared_ptr<QPromise<void>>> work(22);
    QList<QFuture<void>> futures; // waitForFinished is not const
    for (int i = 1; i <= 21; ++i) {
        futures.append(queue.enqueue([&, i] {
            started.append(i);
            work[i] = std::make_shared<QPromise<void>>();
            work[i]->start();
            return work[i]->future();
        }));
    }
    // Tasks 1 to 5 run and 6 to 20 fill the 15 waiting places, so task 21 pushes one out.
    EXPECT_EQ(started, (QList<int> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(queue.waiting(), 15);
    // Task 6 was the oldest waiting one when the 21st came.
    ASSERT_TRUE(futures.at(5).isFinished());
    EXPECT_THROW(futures[5].waitForFinished(), ThumbnailTaskDropped);
    EXPECT_FALSE(futures.at(6).isFinished());

    work[2]->finish();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The slot freed by task 2 goes to the newest waiting task, not to task 7.
    EXPECT_EQ(started.last(), 21);
    EXPECT_TRUE(futures.at(1).isFinished());
    EXPECT_EQ(queue.running(), 5);
    EXPECT_EQ(queue.waiting(), 14);
}

} // namespace
} // namespace halvane
