/*
 * Checks platform::forEachInParallel and platform::TaskPool. Each item must run exactly once on a
 * worker numbered below the thread count. An item's exception must reach the caller only after
 * every thread has stopped. A pool must stop handing out tasks while its threads and waiting
 * places are full, and must pass a task's failure to the next wait, once.
 */
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(Parallel, EveryItemIsDoneOnceAndTheCallerRunsBetween) {
    // Zero and one items are the edge cases: zero calls nothing, and one is run by the caller
    // itself.
    for (const qsizetype n : {0, 1, 5, 1000}) {
        // The counters are atomic because workers write them at the same time; a 2 in any slot
        // would show an item done twice.
        std::vector<std::atomic<int>> done(static_cast<size_t>(n));
        std::atomic<int> badWorker{0};
        int between = 0;
        platform::forEachInParallel(
            n, 4,
            [&](qsizetype i, int worker) {
                ++done[size_t(i)];
                badWorker += worker < 0 || worker >= 4;
            },
            [&] { ++between; });
        EXPECT_EQ(badWorker, 0);
        for (const auto& d : done)
            EXPECT_EQ(d, 1);
        // `between` is a plain int, so the test relies on that callback running only on the
        // caller's thread, at most once per item.
        EXPECT_LE(between, int(n));
        if (n == 1) {
            EXPECT_EQ(between, 1); // one item is the caller's own
        }
    }
}

TEST(Parallel, AnItemsExceptionReachesTheCallerOnceAllThreadsStopped) {
    std::atomic<int> running{0};
    // Item 7 throws after incrementing `running` and never decrements it, so any other item still
    // unfinished when the throw arrives would leave `running` above 1.
    EXPECT_THROW(platform::forEachInParallel(500, 4,
                                             [&](qsizetype i, int) {
                                                 ++running;
                                                 if (i == 7)
                                                     throw std::runtime_error("x");
                                                 --running;
                                             }),
                 std::runtime_error);
    EXPECT_EQ(running, 1); // only the failed item never finished; no thread is left running
}

TEST(Parallel, APoolKeepsTheCallerCloseToTheWorkAndPassesOnAFailure) {
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    // The test expects one running task and two waiting ones. The sixth submit therefore blocks
    // the caller thread until a place frees.
    platform::TaskPool pool(1, 2);
    std::atomic<int> handedOut{0};
    std::thread caller([&] {
        for (int i = 0; i < 6; ++i) {
            pool.submit([&] {
                while (!go)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++done;
            });
            ++handedOut;
        }
    });
    // The 100 ms pause gives the caller thread time to reach the blocked submit before `handedOut`
    // is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // One task running and two waiting: the fourth is not taken until a thread is free.
    EXPECT_EQ(handedOut, 3);
    // Releasing `go` lets the tasks finish, which unblocks the remaining submits.
    go = true;
    caller.join();
    // Waiting after the join means all six submits have happened, so `done` can reach 6.
    pool.wait();
    EXPECT_EQ(done, 6);

    // The first wait rethrows the task's error; the second returns normally, so a failure is not
    // reported twice.
    pool.submit([] { throw std::runtime_error("x"); });
    EXPECT_THROW(pool.wait(), std::runtime_error);
    pool.wait(); // reported once
}
