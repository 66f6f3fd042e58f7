// The engine worker pool: jobs off the main thread, results a frame later, throwing jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/engine/time.h"
#include "platform/engine/worker_pool.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;
using keel::StatusCode;

namespace {

class Workers : public keel::testing::EngineTest {
protected:
    // Ticks until op settles (bounded), returning the frames it took.
    int TickUntilDone(const AsyncOperation& op) {
        for (int frames = 1; frames <= 2000; ++frames) {
            eng().Tick();
            if (op.isDone()) return frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
};

}  // namespace

TEST_F(Workers, JobRunsOffTheMainThreadAndItsValueLandsOnALaterFrame) {
    std::thread::id mainThread = std::this_thread::get_id();
    int startFrame = Time::frameCount();
    auto op = RunOnWorker<std::thread::id>([] { return std::this_thread::get_id(); });
    int landedFrame = -1;
    op->OnCompleted([&] { landedFrame = Time::frameCount(); });
    ASSERT_GT(TickUntilDone(*op), 0);
    ASSERT_EQ(op->status(), AsyncStatus::Done);
    EXPECT_NE(op->result(), mainThread);
    EXPECT_GT(landedFrame, startFrame);
}

TEST_F(Workers, AThrowingJobFailsItsOperationIsLoggedAndThePoolGoesOn) {
    std::mutex lock;
    std::vector<std::string> workerLogs;  // the log line is written on the worker thread
    int listener = Log::AddThreadedListener([&](std::string_view m, std::string_view, LogType) {
        std::lock_guard guard(lock);
        workerLogs.emplace_back(m);
    });
    auto bad = RunOnWorker<int>([]() -> int { throw std::runtime_error("disk on fire"); });
    ASSERT_GT(TickUntilDone(*bad), 0);
    EXPECT_EQ(bad->status(), AsyncStatus::Failed);
    EXPECT_EQ(bad->error(), "disk on fire");
    EXPECT_EQ(bad->errorCode(), StatusCode::Internal);
    {
        std::lock_guard guard(lock);
        EXPECT_NE(std::find(workerLogs.begin(), workerLogs.end(), "Worker job: disk on fire"),
                  workerLogs.end());
    }

    // A raw job that throws something that is not an exception does not end the process either.
    std::atomic<bool> ran{false};
    WorkerPool::Instance().Submit([] { throw 7; });
    WorkerPool::Instance().Submit([&] { ran = true; });
    auto after = RunOnWorker<int>([] { return 1; });
    ASSERT_GT(TickUntilDone(*after), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(after->result(), 1);
    Log::RemoveListener(listener);
}

TEST_F(Workers, DrainWaitsForRunningAndMustFinishJobsAndDropsTheOthers) {
    std::atomic<int> finished{0}, mustFinish{0};
    for (int i = 0; i < 50; ++i) {
        WorkerPool::Instance().Submit([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++finished;
        });
        WorkerPool::Instance().Submit([&] { ++mustFinish; }, WorkerPool::MUST_FINISH);
    }
    WorkerPool::Instance().Drain();
    int atDrain = finished;
    EXPECT_LT(atDrain, 50);
    EXPECT_EQ(mustFinish, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(finished, atDrain);  // nothing ran after the drain returned
}
