// Async operations: settling once, completers from other threads, cancel, and the routine await.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/engine/async_operation.h"
#include "platform/engine/component.h"
#include "platform/engine/time.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;
using keel::Result;
using keel::Status;
using keel::StatusCode;
using keel::Unit;

namespace {

struct Host : ScriptComponent {};

class AsyncOperations : public keel::testing::EngineTest {
protected:
    AsyncOperations() { host = GameObject::Create("Host")->AddComponent<Host>(); }
    Host* host;
};

}  // namespace

TEST_F(AsyncOperations, AwaitGivesTheValueOrTheErrorWithItsCode) {
    auto [good, goodDone] = MakeAsync<std::string>();
    auto [bad, badDone] = MakeAsync<int>();
    auto [cancelled, cancelledDone] = MakeAsync<Unit>();
    std::vector<std::string> seen;
    auto r = [](auto good, auto bad, auto cancelled, std::vector<std::string>* seen) -> Routine {
        Result<std::string> a = co_await Await(good);
        seen->push_back(a.ok() ? a.value() : "?");
        Result<int> b = co_await Await(bad);
        seen->push_back(b.ok() ? "?" : b.status().message());
        seen->push_back(b.status().code() == StatusCode::Unavailable ? "unavailable" : "?");
        Result<Unit> c = co_await Await(cancelled);
        seen->push_back(c.status().code() == StatusCode::Cancelled ? "cancelled" : "?");
    };
    host->StartCoroutine(r(good, bad, cancelled, &seen));
    std::thread worker([&] {
        goodDone.Succeed("hello");
        badDone.Fail("no route to host", StatusCode::Unavailable);
    });
    worker.join();
    cancelled->Cancel();
    eng().RunFrames(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"hello", "no route to host", "unavailable", "cancelled"}));
    EXPECT_EQ(good->status(), AsyncStatus::Done);
    EXPECT_EQ(bad->status(), AsyncStatus::Failed);
    EXPECT_EQ(cancelled->status(), AsyncStatus::Cancelled);
}

TEST_F(AsyncOperations, CompletionLandsOnTheMainThreadAFrameLaterAndOnlyOnce) {
    auto [op, done] = MakeAsync<int>();
    int calls = 0;
    op->OnCompleted([&, op = op.get()] {
        ++calls;
        EXPECT_TRUE(Log::IsMainThread());
        EXPECT_EQ(op->result(), 1);
    });
    AsyncCompleter<int> copy = done;
    std::thread([done = done, copy] {
        done.Succeed(1);
        copy.Fail("late");  // the first settle wins
        copy.Succeed(2);
    }).join();
    EXPECT_FALSE(op->isDone());  // nothing settles off the main thread
    eng().Tick();                // the frame the operation was made in is over: it lands
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(op->result(), 1);
}

TEST_F(AsyncOperations, CancelRunsTheHookTellsTheCompleterAndIgnoresALateResult) {
    auto [op, done] = MakeAsync<int>();
    bool hook = false;
    op->SetCancelHook([&] { hook = true; });
    done.SetProgress(0.5f);
    EXPECT_FLOAT_EQ(op->progress(), 0.5f);
    op->Cancel();
    EXPECT_TRUE(hook);
    EXPECT_TRUE(done.cancelled());
    done.Succeed(3);
    eng().RunFrames(2);
    EXPECT_EQ(op->status(), AsyncStatus::Cancelled);
    EXPECT_EQ(op->errorCode(), StatusCode::Cancelled);
    op->Cancel();  // settled already: nothing happens
}

TEST_F(AsyncOperations, ACompleterDroppedWithoutAResultFailsTheOperation) {
    std::shared_ptr<AsyncResult<int>> op;
    {
        auto made = MakeAsync<int>();
        op = made.first;
    }
    eng().Tick();
    EXPECT_EQ(op->status(), AsyncStatus::Failed);
    EXPECT_FALSE(op->error().empty());
}

TEST_F(AsyncOperations, AResultForAnOperationNobodyHoldsIsDropped) {
    auto made = MakeAsync<int>();
    AsyncCompleter<int> done = made.second;
    made.first.reset();
    done.Succeed(1);
    eng().RunFrames(2);  // nothing to land on, nothing crashes
}

TEST(AsyncOperationWithoutEngine, SettlesAtOnce) {
    auto [op, done] = MakeAsync<int>();
    done.Succeed(4);
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(op->result(), 4);
}

namespace {
// Starts an operation whose completer the test keeps; the routine sees only a temporary.
std::shared_ptr<AsyncResult<int>> StartKept(std::optional<AsyncCompleter<int>>* done) {
    auto [op, completer] = MakeAsync<int>();
    done->emplace(completer);
    return op;
}
}  // namespace

TEST_F(AsyncOperations, AwaitOfATemporaryOperation) {
    std::optional<AsyncCompleter<int>> done;
    int got = 0;
    auto r = [](std::optional<AsyncCompleter<int>>* done, int* got) -> Routine {
        Result<int> v = co_await Await(StartKept(done));
        *got = v.ok() ? v.value() : -1;
    };
    host->StartCoroutine(r(&done, &got));
    done->Succeed(5);
    eng().RunFrames(2);
    EXPECT_EQ(got, 5);
}
