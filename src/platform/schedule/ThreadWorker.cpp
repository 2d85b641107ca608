// Background work on one worker thread (the desktop).
#include "platform/schedule/Background.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define QB_NO_THREADS 1
#endif

#ifndef QB_NO_THREADS
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#endif

namespace qb {

#ifdef QB_NO_THREADS

// Has the same name as the threaded factory, so makePlatformWorker needs no branch of its own.
// Here a job runs in its caller, at the first done or wait.
std::unique_ptr<BackgroundWorker> makeThreadWorker() { return makeInlineWorker(); }

#else

namespace {
class ThreadJob : public BackgroundJob {
public:
    bool done() override {
        std::lock_guard<std::mutex> lock(m_);
        return done_;
    }
    void wait() override {
        std::unique_lock<std::mutex> lock(m_);
        // The predicate covers a job that finished before wait was called, as well as spurious
        // wakeups.
        cv_.wait(lock, [this] { return done_; });
    }
    void finish() {
        {
            std::lock_guard<std::mutex> lock(m_);
            // Set under the mutex, so a waiter cannot test done_, miss the change and then sleep
            // through the notification.
            done_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
};

class ThreadWorker : public BackgroundWorker {
public:
    // The new thread enters run at once and uses the mutex, queue and flag, so thread_ is declared
    // last and they are built before it starts.
    ThreadWorker() : thread_([this] { run(); }) {}
    // Blocks until the queue has drained, since run returns when stopping_ is set and nothing is
    // left.
    ~ThreadWorker() override {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    std::shared_ptr<BackgroundJob> start(std::function<void()> work) override {
        auto job = std::make_shared<ThreadJob>();
        {
            std::lock_guard<std::mutex> lock(m_);
            queue_.push_back({std::move(work), job});
        }
        cv_.notify_all();
        return job;
    }

private:
    struct Item {
        std::function<void()> work;
        std::shared_ptr<ThreadJob> job;
    };
    // One thread takes items from the front, so jobs run one at a time in the order they were
    // started.
    void run() {
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // Stopping still finishes what was started: someone may be waiting on it.
                if (queue_.empty()) return;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            // Runs without the lock, so start can queue more work meanwhile. finish comes
            // afterwards, so whoever sees done return true also sees the results of the work.
            item.work();
            item.job->finish();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::thread thread_;
};
}  // namespace

std::unique_ptr<BackgroundWorker> makeThreadWorker() { return std::make_unique<ThreadWorker>(); }

#endif

std::unique_ptr<BackgroundWorker> makePlatformWorker() { return makeThreadWorker(); }

}  // namespace qb
