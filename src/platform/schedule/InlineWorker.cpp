// Background work for builds without threads: each job runs when it is first asked about.
#include "platform/schedule/Background.h"

namespace qb {

namespace {
class InlineJob : public BackgroundJob {
public:
    explicit InlineJob(std::function<void()> work) : work_(std::move(work)) {}
    bool done() override {
        wait();
        return true;
    }
    void wait() override {
        if (!work_) return;
        auto work = std::move(work_);
        work_ = nullptr;
        work();
    }

private:
    std::function<void()> work_;
};

class InlineWorker : public BackgroundWorker {
public:
    std::shared_ptr<BackgroundJob> start(std::function<void()> work) override {
        return std::make_shared<InlineJob>(std::move(work));
    }
};
}  // namespace

std::unique_ptr<BackgroundWorker> makeInlineWorker() { return std::make_unique<InlineWorker>(); }

}  // namespace qb
