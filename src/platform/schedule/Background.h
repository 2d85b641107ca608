// Work done off the frame (the file reading of background scene loads). The desktop runs it
// on one worker thread; a build without threads (the web) does each job in the frame that
// first asks whether it is done. Shared code starts work only through this interface.
#pragma once
#include <functional>
#include <memory>

namespace qb {

class BackgroundJob {
public:
    virtual ~BackgroundJob() = default;
    /// Whether the work has finished. Never blocks on a thread; without threads, does the work.
    virtual bool done() = 0;
    /// Returns once the work has finished.
    virtual void wait() = 0;
};

class BackgroundWorker {
public:
    virtual ~BackgroundWorker() = default;
    /// Starts `work`, which touches nothing the frame uses until its job is done.
    virtual std::shared_ptr<BackgroundJob> start(std::function<void()> work) = 0;
};

/// One worker thread, jobs in the order started; the destructor finishes them first.
std::unique_ptr<BackgroundWorker> makeThreadWorker();
/// No threads: a job runs when it is first polled or waited for.
std::unique_ptr<BackgroundWorker> makeInlineWorker();
/// The build's own: a thread where the platform has them, else inline.
std::unique_ptr<BackgroundWorker> makePlatformWorker();

}  // namespace qb
