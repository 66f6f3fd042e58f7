#pragma once
// Internal to the engine: the scheduler that keeps started routines and resumes them in the
// frame phases. Components reach it through ScriptComponent::StartCoroutine; the frame loop runs
// its passes. Not for use outside platform/engine.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/routine.h"

namespace keel::engine {

class RoutineScheduler;

struct RoutineSlot {
    Routine::Handle handle;
    RoutineScheduler* scheduler = nullptr;  // the one whose pool holds this slot
    ScriptComponent* owner = nullptr;
    uint32_t targetSlot = 0;  // object slot of the object the routine runs for; 0 for none
    WaitKind wait = WaitKind::None;
    bool done = false;
    bool cancelled = false;
    uint32_t generation = 1;
    uint32_t index = 0;  // place in the scheduler's slot pool
    uint64_t stamp = 0;  // frame or fixed-step count when the wait began
    double until = 0;    // target time of timed waits
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> operation;
    RoutineSlot* parent = nullptr;  // routine waiting for this one to end
    RoutineSlot* child = nullptr;   // routine this one waits for
};

class RoutineScheduler {
public:
    enum class Pass { Routines, EndOfFrame, FixedStep };

    ~RoutineScheduler();

    // Takes the coroutine, runs it to its first wait. Returns an empty Coroutine when h is empty.
    Coroutine Start(Routine::Handle h, ScriptComponent* owner);
    // Starts child for parent (which is suspending); false when the child ended at once.
    bool StartChild(Routine::Handle child, RoutineSlot* parent);
    void Stop(Coroutine c);
    void StopAll(const ScriptComponent* owner);
    // Records the wait of a suspending routine: its kind, target time and phase stamp.
    void BeginWait(RoutineSlot& slot, WaitKind kind, double until);
    // Ends the routines that run for this object (it is being destroyed).
    void StopAllFor(const Object& target);
    void Run(Pass pass);
    // Destroys every routine (engine shutdown).
    void Clear();
    size_t ActiveCount() const { return m_active.size(); }

    // Phase counters the waits are stamped with; kept by the frame loop.
    uint64_t frame = 0;
    uint64_t fixedSteps = 0;
    bool inEndOfFrame = false;
    bool inFixedStep = false;

private:
    RoutineSlot* Acquire();
    void Cancel(RoutineSlot* slot);
    bool Ready(RoutineSlot& slot, Pass pass);
    bool PredicateHolds(RoutineSlot& slot);
    void Sweep();
    void Untarget(RoutineSlot* slot);
    void EndPhaseWait(const RoutineSlot& slot);

    std::vector<std::unique_ptr<RoutineSlot>> m_slots;
    std::vector<RoutineSlot*> m_free;
    std::vector<RoutineSlot*> m_active;  // in start order
    std::vector<Routine::Handle> m_dead;  // swept frames, destroyed after compaction
    std::unordered_multimap<uint32_t, RoutineSlot*> m_byTarget;  // object slot -> its routines
    enum { FIXED_STEP_WAITS, END_OF_FRAME_WAITS };
    size_t m_phaseWaits[2] = {0, 0};  // routines waiting for a fixed step / the end of the frame
    bool m_needsSweep = false;
};

// The scheduler of the running engine.
RoutineScheduler& Scheduler();

namespace detail {
// Called as an engine object goes: ends the routines that run for it, if an engine runs.
void EndRoutinesFor(const Object& target);
}  // namespace detail

}  // namespace keel::engine
