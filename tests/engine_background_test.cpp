// Background scene loads behind the platform's worker: the worker thread and the inline worker
// of builds without threads load the same way, headless runs wait for the load in the next frame.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "platform/schedule/Background.h"

namespace {

TEST(BackgroundLoad, BothWorkersLoadAndHeadlessRunsWaitOneFrame) {
    for (bool threads : {true, false})
        for (bool deterministic : {true, false}) {
            SCOPED_TRACE(std::string(threads ? "worker thread" : "inline") + (deterministic ? ", deterministic" : ""));
            qb::EngineOptions o{QUIBBET_CONTENT_DIR, "", true};
            o.loadThreads = threads;
            o.deterministicLoads = deterministic;
            qb::Engine e{o};
            ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
            auto op = e.loadSceneAsync(1);
            EXPECT_FALSE(op->isDone);
            EXPECT_EQ(e.activeSceneName(), "QuibbetMainMenu");  // the current scene keeps running
            int frames = 0;
            // The thread reads in real time: frames without waiting could outrun it.
            while (!op->isDone && frames < 5000) {
                e.step(1.0f / 60);
                ++frames;
                if (!op->isDone) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_TRUE(op->isDone);
            if (deterministic || !threads) {
                EXPECT_EQ(frames, 1);
            }
            EXPECT_EQ(op->progress, 1.0f);
            EXPECT_EQ(e.activeSceneName(), "ShapeBoard");
            EXPECT_EQ(e.loadRecords().back().activeFrame, static_cast<std::int64_t>(e.frameCount()));
        }
}

TEST(BackgroundLoad, WorkersRunJobsInOrderAndFinishThemBeforeGoing) {
    for (bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "worker thread" : "inline");
        std::vector<int> order;
        std::vector<std::shared_ptr<qb::BackgroundJob>> jobs;
        {
            auto w = threads ? qb::makeThreadWorker() : qb::makeInlineWorker();
            for (int i = 0; i < 3; ++i) jobs.push_back(w->start([&order, i] { order.push_back(i); }));
            jobs[0]->wait();
            EXPECT_TRUE(jobs[0]->done());
            if (!threads) {
                EXPECT_EQ(order, std::vector<int>{0});  // nothing runs before it is asked for
                jobs[2]->wait();
                jobs[1]->wait();
            }
        }
        if (threads) EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));  // the worker finished all three
        else EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));
        for (auto& j : jobs) EXPECT_TRUE(j->done());
    }
}

}  // namespace
