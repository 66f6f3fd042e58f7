// Frame-loop benchmarks: a frame of 10,000 updating components against 10,000 plain virtual calls,
// 10,000 waiting routines resumed per frame against 10,000 function calls, and heap allocations
// per steady-state frame (counted by keel_counting_new, which replaces the global operator new;
// the goal is zero). Two more rows give the bounds: indirect calls on objects the size of a
// component, and bare coroutines resumed from a list. The ratios follow the usual table.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <memory>
#include <vector>

#include "bench/comparison.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tests/support/counting_new.h"

namespace {

using namespace keel::engine;
constexpr int N = 10000;

struct Counter : ScriptComponent {
    int ticks = 0;
    void Update() override { benchmark::DoNotOptimize(++ticks); }
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct Plain : PlainBase {
    int ticks = 0;
    void Update() override { benchmark::DoNotOptimize(++ticks); }
};

struct Host : ScriptComponent {};

Routine Waiter(int* n) {
    for (;;) {
        ++*n;
        co_await NextFrame{};
    }
}

void BM_FrameOf10kUpdates(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    GameObject* go = GameObject::Create("Many");
    for (int i = 0; i < N; ++i) go->AddComponent<Counter>();
    engine.Tick();  // Start
    for (auto _ : state) engine.Tick();
    state.counters["per_component_ns"] = benchmark::Counter(
        static_cast<double>(N) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf10kUpdates)->Unit(benchmark::kMicrosecond);

void BM_Plain10kVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objects;
    for (int i = 0; i < N; ++i) objects.push_back(std::make_unique<Plain>());
    for (auto _ : state)
        for (auto& o : objects) o->Update();
}
BENCHMARK(BM_Plain10kVirtualCalls)->Unit(benchmark::kMicrosecond);

// The bound of the frame loop: indirect calls on objects as large as the updating component, with
// the counter as far from the vtable pointer, so each call touches as many cache lines. Plain has
// the only override of its base in this file, so the compiler may inline its calls behind a type
// test; SizedBase has two, so these stay real indirect calls, as the frame loop's do.
struct SizedBase {
    virtual ~SizedBase() = default;
    virtual void Update() = 0;
};
template <int STEP>
struct Sized : SizedBase {
    char pad[sizeof(Counter) - sizeof(SizedBase) - sizeof(int)];
    int ticks = 0;
    void Update() override { benchmark::DoNotOptimize(ticks += STEP); }
};
void BM_Indirect10kCallsOnComponentSizedObjects(benchmark::State& state) {
    std::vector<std::unique_ptr<SizedBase>> objects;
    for (int i = 0; i < N; ++i) objects.push_back(std::make_unique<Sized<1>>());
    std::unique_ptr<SizedBase> other = std::make_unique<Sized<2>>();
    other->Update();
    for (auto _ : state)
        for (auto& o : objects) o->Update();
}
BENCHMARK(BM_Indirect10kCallsOnComponentSizedObjects)->Unit(benchmark::kMicrosecond);

void BM_Resume10kRoutines(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    Host* host = GameObject::Create("Host")->AddComponent<Host>();
    int n = 0;
    for (int i = 0; i < N; ++i) host->StartCoroutine(Waiter(&n));
    engine.Tick();
    for (auto _ : state) engine.Tick();
    benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_Resume10kRoutines)->Unit(benchmark::kMicrosecond);

// The bound of resuming: bare coroutines of the same body resumed from a list, with no scheduler.
struct Bare {
    struct promise_type {
        Bare get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};
Bare BareWaiter(int* n) {
    for (;;) {
        ++*n;
        co_await std::suspend_always{};
    }
}
void BM_ResumeBare10kCoroutines(benchmark::State& state) {
    int n = 0;
    std::vector<std::coroutine_handle<>> handles;
    for (int i = 0; i < N; ++i) handles.push_back(BareWaiter(&n).handle);
    for (auto _ : state)
        for (std::coroutine_handle<> h : handles) h.resume();
    for (std::coroutine_handle<> h : handles) h.destroy();
    benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_ResumeBare10kCoroutines)->Unit(benchmark::kMicrosecond);

__attribute__((noinline)) void Step(int* n) { benchmark::DoNotOptimize(++*n); }

void BM_Call10kFunctions(benchmark::State& state) {
    int n = 0;
    void (*volatile fn)(int*) = Step;
    for (auto _ : state)
        for (int i = 0; i < N; ++i) fn(&n);
}
BENCHMARK(BM_Call10kFunctions)->Unit(benchmark::kMicrosecond);

// Steady state: updates, routines with every kind of frame wait, posted work and timed waits.
void BM_AllocationsPerSteadyFrame(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    GameObject* go = GameObject::Create("Steady");
    for (int i = 0; i < 1000; ++i) go->AddComponent<Counter>();
    Host* host = go->AddComponent<Host>();
    int n = 0;
    for (int i = 0; i < 1000; ++i) host->StartCoroutine(Waiter(&n));
    auto timed = [](int* k) -> Routine {
        for (;;) {
            co_await WaitForSeconds{0.05f};
            co_await WaitForEndOfFrame{};
            co_await WaitForFixedUpdate{};
            ++*k;
        }
    };
    for (int i = 0; i < 100; ++i) host->StartCoroutine(timed(&n));
    engine.RunFrames(120);  // warm up every buffer
    long frames = 0;
    long before = keel::testsupport::AllocationCount();
    for (auto _ : state) {
        engine.Tick();
        ++frames;
    }
    long allocations = keel::testsupport::AllocationCount() - before;
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_AllocationsPerSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(argc, argv,
                                      {{"frame of 10,000 Update components vs 10,000 virtual calls",
                                        "BM_FrameOf10kUpdates", "BM_Plain10kVirtualCalls"},
                                       {"frame of 10,000 Update components vs 10,000 indirect calls on "
                                        "component-sized objects",
                                        "BM_FrameOf10kUpdates", "BM_Indirect10kCallsOnComponentSizedObjects"},
                                       {"resume 10,000 waiting routines vs call 10,000 functions",
                                        "BM_Resume10kRoutines", "BM_Call10kFunctions"},
                                       {"resume 10,000 waiting routines vs resume 10,000 bare coroutines",
                                        "BM_Resume10kRoutines", "BM_ResumeBare10kCoroutines"}});
}
