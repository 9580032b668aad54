/*
 * Runs work on several threads in two ways. forEachInParallel hands out blocks of indexes from a
 * shared atomic counter to the caller and its helper threads, and stops every thread after the
 * first exception, which it rethrows once all have joined. TaskPool keeps a bounded queue under
 * one mutex: its threads take tasks from it, submit blocks while the queue is full, and wait
 * blocks until the queue is empty and nothing runs. fileSystemThreads picks a small thread count
 * from the core count and the open-file limit.
 */
#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

void forEachInParallel(qsizetype n, int threads, const std::function<void(qsizetype, int)>& work,
                       const std::function<void()>& between) {
    constexpr qsizetype kInARow = 8;
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto take = [&](int worker) {
        try {
            // Each fetch_add claims the next block of kInARow indexes: with n = 20 blocks start at
            // 0, 8 and 16, and a thread that draws 24 stops.
            for (qsizetype from; !failed && (from = next.fetch_add(kInARow)) < n;)
                for (qsizetype i = from; i < std::min(n, from + kInARow) && !failed; ++i) {
                    work(i, worker);
                    if (worker == 0 && between)
                        between();
                }
        } catch (...) {
            const std::lock_guard<std::mutex> hold(errorLock);
            // Only the first exception is kept; later ones are dropped.
            if (!error)
                error = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    // No helper goes without a block: n = 20 makes 3 blocks, so threads = 8 starts 2 helpers
    // beside the caller, and n = 0 starts none.
    const qsizetype extra = std::min<qsizetype>(std::max(threads, 1) - 1, (n + kInARow - 1) / kInARow - 1);
    for (qsizetype t = 0; t < extra; ++t)
        helpers.emplace_back(take, int(t + 1));
    take(0);
    for (std::thread& h : helpers)
        h.join();
    if (error)
        std::rethrow_exception(error);
}

struct TaskPool::State {
    std::mutex lock;
    // Threads wait on `ready` for a task, one woken per task; the caller waits on `room` for a
    // place or for the end, and only a waiting caller is woken: a wake-up costs as much as a
    // small task.
    std::condition_variable ready, room;
    int callersWaiting = 0;
    std::deque<std::function<void()>> waiting;
    int running = 0;
    qsizetype maxWaiting = 1;
    bool stopping = false;
    std::exception_ptr error;
    std::vector<std::thread> threads;

    void wakeCaller() {
        if (callersWaiting > 0)
            room.notify_all();
    }

    template <class Until> void waitAsCaller(std::unique_lock<std::mutex>& hold, Until until) {
        ++callersWaiting;
        room.wait(hold, until);
        --callersWaiting;
    }

    void work() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            ready.wait(hold, [&] { return stopping || !waiting.empty(); });
            // The queue is empty here only when stopping, so the threads drain every queued task
            // before they end.
            if (waiting.empty())
                return;
            std::function<void()> task = std::move(waiting.front());
            waiting.pop_front();
            // Counted as running before the lock drops, so wait() never sees an empty queue and
            // nothing running while a task is still on its way to run.
            ++running;
            wakeCaller();
            hold.unlock();
            try {
                task();
            } catch (...) {
                // The lock was released for the task, so it is taken again to store the error.
                const std::lock_guard<std::mutex> again(lock);
                if (!error)
                    error = std::current_exception();
            }
            hold.lock();
            --running;
            wakeCaller();
        }
    }
};

TaskPool::TaskPool(int threads, int maxWaiting) : s_(std::make_unique<State>()) {
    s_->maxWaiting = std::max(maxWaiting, 1);
    // At least one thread, so submitted tasks always have a thread to run them.
    for (int t = 0; t < std::max(threads, 1); ++t)
        s_->threads.emplace_back([this] { s_->work(); });
}

TaskPool::~TaskPool() {
    {
        const std::lock_guard<std::mutex> hold(s_->lock);
        s_->stopping = true;
    }
    s_->ready.notify_all();
    for (std::thread& t : s_->threads)
        t.join();
}

void TaskPool::submit(std::function<void()> task) {
    std::unique_lock<std::mutex> hold(s_->lock);
    // Blocks while maxWaiting tasks are queued; a thread taking one wakes this caller.
    s_->waitAsCaller(hold, [&] { return qsizetype(s_->waiting.size()) < s_->maxWaiting; });
    s_->waiting.push_back(std::move(task));
    s_->ready.notify_one();
}

void TaskPool::wait() {
    std::unique_lock<std::mutex> hold(s_->lock);
    s_->waitAsCaller(hold, [&] { return s_->waiting.empty() && s_->running == 0; });
    // The error is cleared, so the next wait reports only new failures.
    if (std::exception_ptr e = std::exchange(s_->error, nullptr))
        std::rethrow_exception(e);
}

int fileSystemThreads() {
    unsigned most = std::thread::hardware_concurrency();
    // Each thread holds a few files and folders open: under a low limit of open files fewer work
    // at once, so the run is not refused handles it would otherwise have had.
    rlimit l{};
    if (::getrlimit(RLIMIT_NOFILE, &l) == 0 && l.rlim_cur != RLIM_INFINITY)
        most = std::min(most, unsigned(l.rlim_cur / 32));
    // Raises a hardware_concurrency of 0 to 1 and caps the count at 4.
    return int(std::clamp(most, 1u, 4u));
}

} // namespace platform
