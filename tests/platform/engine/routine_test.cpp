// Routines on the manual clock: waits, nesting, owners and exceptions.
#include <gtest/gtest.h>

#include "platform/engine/component.h"
#include "platform/engine/time.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;

namespace {

struct Host : ScriptComponent {};

class Routines : public keel::testing::EngineTest {
protected:
    Routines() : EngineTest(0.1) { host = GameObject::Create("Host")->AddComponent<Host>(); }
    Host* host;
};

Routine Sleeper(float seconds, std::vector<int>* frames) {
    co_await WaitForSeconds{seconds};
    frames->push_back(Time::frameCount());
}

Routine Counter(int* n) {
    for (;;) {
        ++*n;
        co_await NextFrame{};
    }
}

}  // namespace

TEST_F(Routines, RunToFirstWaitAtStartThenOncePerFrame) {
    int n = 0;
    host->StartCoroutine(Counter(&n));
    EXPECT_EQ(n, 1);
    eng().RunFrames(3);
    EXPECT_EQ(n, 4);
}

TEST_F(Routines, ScaledSecondsUnderHalfTimeScale) {
    Time::setTimeScale(0.5f);
    std::vector<int> frames;
    eng().Tick();  // frame 1, time 0.05
    host->StartCoroutine(Sleeper(0.1f, &frames));
    eng().RunFrames(4);
    // Scaled time gains 0.05 a frame: 0.15 is reached on frame 3.
    EXPECT_EQ(frames, std::vector<int>{3});
}

TEST_F(Routines, RealSecondsIgnoreTimeScale) {
    Time::setTimeScale(0.0f);
    bool done = false;
    auto r = [](bool* d) -> Routine {
        co_await WaitForSecondsRealtime{0.25f};
        *d = true;
    };
    host->StartCoroutine(r(&done));
    eng().RunFrames(2);
    EXPECT_FALSE(done);
    eng().RunFrames(1);
    EXPECT_TRUE(done);
}

TEST_F(Routines, ZeroSecondWaitStillTakesAFrame) {
    std::vector<int> frames;
    eng().Tick();
    host->StartCoroutine(Sleeper(0.0f, &frames));
    EXPECT_TRUE(frames.empty());
    eng().Tick();
    EXPECT_EQ(frames, std::vector<int>{2});
}

TEST_F(Routines, AwaitingAnotherRoutineResumesWhenItEnds) {
    std::vector<std::string> log;
    auto child = [](std::vector<std::string>* l) -> Routine {
        l->push_back("child start");
        co_await NextFrame{};
        co_await NextFrame{};
        l->push_back("child end " + std::to_string(Time::frameCount()));
    };
    auto parent = [child](std::vector<std::string>* l) -> Routine {
        l->push_back("parent start");
        co_await child(l);
        l->push_back("parent after " + std::to_string(Time::frameCount()));
        co_await child(l);  // a child may also be reused by value
    };
    host->StartCoroutine(parent(&log));
    eng().RunFrames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end 2",
                                             "parent after 2", "child start"}));
}

TEST_F(Routines, ChildThatNeverWaitsLetsParentGoOnAtOnce) {
    int steps = 0;
    auto child = [](int* s) -> Routine {
        ++*s;
        co_return;
    };
    auto parent = [child](int* s) -> Routine {
        co_await child(s);
        ++*s;
        co_await NextFrame{};
        ++*s;
    };
    host->StartCoroutine(parent(&steps));
    EXPECT_EQ(steps, 2);
}

TEST_F(Routines, DestroyedOwnerNeverResumes) {
    int n = 0;
    host->StartCoroutine(Counter(&n));
    Engine::Destroy(host->gameObject());
    eng().Tick();  // resumes once this frame; the object goes at the frame's end
    int afterDestroy = n;
    eng().RunFrames(3);
    EXPECT_EQ(n, afterDestroy);
    EXPECT_EQ(eng().scheduler().ActiveCount(), 0u);
}

TEST_F(Routines, DeactivatedOwnerStopsRoutinesAndCannotStartNew) {
    int n = 0;
    host->StartCoroutine(Counter(&n));
    host->gameObject()->SetActive(false);
    eng().RunFrames(2);
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(host->StartCoroutine(Counter(&n)));
}

TEST_F(Routines, StopCoroutineEndsOnlyThatOne) {
    int a = 0, b = 0;
    Coroutine ca = host->StartCoroutine(Counter(&a));
    host->StartCoroutine(Counter(&b));
    host->StopCoroutine(ca);
    eng().RunFrames(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    host->StopCoroutine(ca);  // a stale handle is ignored
}

TEST_F(Routines, AStaleHandleDoesNotStopTheRoutineThatReusedItsSlot) {
    auto once = []() -> Routine { co_await NextFrame{}; };
    Coroutine ended = host->StartCoroutine(once());
    eng().RunFrames(2);  // ended and swept: its slot is free
    int n = 0;
    Coroutine counter = host->StartCoroutine(Counter(&n));
    ASSERT_EQ(counter.index, ended.index);
    host->StopCoroutine(ended);
    eng().RunFrames(2);
    EXPECT_EQ(n, 3);
    host->StopCoroutine(counter);
    eng().Tick();
    EXPECT_EQ(n, 3);
}

TEST_F(Routines, ExceptionIsLoggedAndEndsThatRoutineOnly) {
    // Thrown by the routine's own code, or by the predicate of its WaitUntil.
    const std::pair<const char*, Routine (*)()> cases[] = {
        {"broken step",
         []() -> Routine {
             co_await NextFrame{};
             throw std::runtime_error("broken step");
         }},
        {"broken wait",
         []() -> Routine {
             co_await WaitUntil{[]() -> bool { throw std::runtime_error("broken wait"); }};
         }},
    };
    for (const auto& [thrown, bad] : cases) {
        SCOPED_TRACE(thrown);
        logs.clear();
        int n = 0;
        host->StartCoroutine(bad());
        Coroutine counter = host->StartCoroutine(Counter(&n));
        ASSERT_NO_THROW(eng().RunFrames(3));
        EXPECT_EQ(n, 4);
        EXPECT_EQ(eng().scheduler().ActiveCount(), 1u);
        bool found = false;
        for (auto& [type, text] : logs)
            if (type == LogType::Exception && text.find(thrown) != std::string::npos) found = true;
        EXPECT_TRUE(found);
        host->StopCoroutine(counter);
        eng().Tick();
    }
}

TEST_F(Routines, AStoppedRoutineNeitherStartsWhatItAwaitsNorGoesOn) {
    int n = 0;
    bool wentOn = false;
    // Stops its own routines, then awaits another: that one must not start without an owner.
    auto stopsItself = [](Host* h, int* count) -> Routine {
        h->StopAllCoroutines();
        co_await Counter(count);
    };
    host->StartCoroutine(stopsItself(host, &n));
    // The awaited routine stops the one awaiting it: that one must not go on.
    auto stopsParent = [](Host* h) -> Routine {
        h->StopAllCoroutines();
        co_await NextFrame{};
    };
    auto parent = [stopsParent](Host* h, bool* on) -> Routine {
        co_await stopsParent(h);
        *on = true;
    };
    host->StartCoroutine(parent(host, &wentOn));
    Engine::DestroyImmediate(host->gameObject());
    eng().RunFrames(2);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(wentOn);
    EXPECT_EQ(eng().scheduler().ActiveCount(), 0u);
}

TEST_F(Routines, WaitUntilEndOfFrameFixedStepAndOperation) {
    std::vector<std::string> order;
    bool flag = false;
    auto op = std::make_shared<AsyncOperation>();
    auto r = [&]() -> Routine {
        co_await WaitUntil{[&] { return flag; }};
        order.push_back("until");
        co_await WaitForEndOfFrame{};
        order.push_back("eof");
        co_await WaitForFixedUpdate{};
        order.push_back("fixed");
        co_await WaitFor{op};
        order.push_back("op");
    };
    host->StartCoroutine(r());
    eng().RunFrames(2);
    EXPECT_TRUE(order.empty());
    flag = true;
    eng().Tick();
    EXPECT_EQ(order, (std::vector<std::string>{"until", "eof"}));
    eng().Tick();  // 0.1 s: five fixed steps
    EXPECT_EQ(order.back(), "fixed");
    op->Complete();
    eng().Tick();
    EXPECT_EQ(order.back(), "op");
}

TEST_F(Routines, UnstartedRoutineIsFreedWithoutRunning) {
    int n = 0;
    { Routine r = Counter(&n); }
    EXPECT_EQ(n, 0);
}

namespace {

// A component whose member routine touches its own fields after every wait.
struct Worker : ScriptComponent {
    int steps = 0;
    Routine Work() {
        for (;;) {
            co_await NextFrame{};
            ++steps;
        }
    }
};

// A free routine that runs for the object passed first.
Routine Tick(GameObject& go, int* n) {
    for (;;) {
        co_await NextFrame{};
        ++*n;
        go.setName("ticked " + std::to_string(*n));
    }
}

}  // namespace

TEST_F(Routines, MemberRoutineEndsWithItsObjectBeforeItsStarter) {
    // The worker's routine is awaited from the host's: the worker goes first.
    Worker* worker = GameObject::Create("Worker")->AddComponent<Worker>();
    bool wentOn = false;
    auto waits = [](Worker* w, bool* on) -> Routine {
        co_await w->Work();
        *on = true;
    };
    host->StartCoroutine(waits(worker, &wentOn));
    eng().RunFrames(2);
    EXPECT_EQ(worker->steps, 2);
    Engine::DestroyImmediate(worker->gameObject());
    eng().RunFrames(2);  // the awaiting routine goes on as when a starter stops what it awaits
    EXPECT_TRUE(wentOn);
    EXPECT_EQ(eng().scheduler().ActiveCount(), 0u);

    // Deferred destruction ends it too, and so does a first Object& parameter.
    int n = 0;
    GameObject* target = GameObject::Create("Target");
    host->StartCoroutine(Tick(*target, &n));
    eng().Tick();
    EXPECT_EQ(n, 1);
    Engine::Destroy(target);
    eng().RunFrames(3);
    EXPECT_EQ(n, 2);  // the frame of the Destroy call still runs it
    EXPECT_EQ(eng().scheduler().ActiveCount(), 0u);
}

TEST_F(Routines, MemberRoutineEndsWithItsStarterBeforeItsObject) {
    Worker* worker = GameObject::Create("Worker")->AddComponent<Worker>();
    host->StartCoroutine(worker->Work());
    eng().RunFrames(2);
    Engine::DestroyImmediate(host->gameObject());
    eng().RunFrames(2);
    EXPECT_EQ(worker->steps, 2);
    EXPECT_EQ(eng().scheduler().ActiveCount(), 0u);
    Engine::DestroyImmediate(worker->gameObject());
    eng().Tick();
}

TEST_F(Routines, MemberRoutineOfAnObjectGoneBeforeItStartsNeverRuns) {
    Worker* worker = GameObject::Create("Worker")->AddComponent<Worker>();
    Routine made = worker->Work();
    Engine::DestroyImmediate(worker->gameObject());
    EXPECT_FALSE(host->StartCoroutine(std::move(made)));

    // Awaited, it counts as ended: the awaiting routine goes on at once.
    worker = GameObject::Create("Worker")->AddComponent<Worker>();
    bool wentOn = false;
    auto waits = [](Routine r, bool* on) -> Routine {
        co_await std::move(r);
        *on = true;
    };
    Routine late = worker->Work();
    Engine::DestroyImmediate(worker->gameObject());
    host->StartCoroutine(waits(std::move(late), &wentOn));
    EXPECT_TRUE(wentOn);
    eng().Tick();
    EXPECT_EQ(eng().scheduler().ActiveCount(), 0u);
}

TEST_F(Routines, PhaseWaitsResumeAfterOthersOfTheirKindWereStopped) {
    // Stopped while waiting, or ended by their object: the phase passes still serve later waits.
    std::vector<std::string> order;
    auto waits = [&](const char* tag, bool fixed) -> Routine {
        if (fixed)
            co_await WaitForFixedUpdate{};
        else
            co_await WaitForEndOfFrame{};
        order.push_back(tag);
    };
    Coroutine a = host->StartCoroutine(waits("eof stopped", false));
    Coroutine b = host->StartCoroutine(waits("fixed stopped", true));
    host->StopCoroutine(a);
    host->StopCoroutine(b);
    Worker* worker = GameObject::Create("Worker")->AddComponent<Worker>();
    auto member = [](Worker& w, std::vector<std::string>* o) -> Routine {
        co_await WaitForEndOfFrame{};
        o->push_back("gone " + std::to_string(w.steps));
    };
    host->StartCoroutine(member(*worker, &order));
    Engine::DestroyImmediate(worker->gameObject());
    eng().Tick();
    host->StartCoroutine(waits("eof", false));
    host->StartCoroutine(waits("fixed", true));
    eng().Tick();
    EXPECT_EQ(order, (std::vector<std::string>{"fixed", "eof"}));  // fixed steps come first
}
