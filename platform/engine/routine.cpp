// Routines: coroutine plumbing, waits and the scheduler's passes.
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/routine_scheduler.h"
#include "platform/engine/time.h"

namespace keel::engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (m_handle) m_handle.destroy();
        m_handle = other.m_handle;
        other.m_handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (m_handle) m_handle.destroy();  // never started
}

namespace {
void LogEndedBy(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Exception(std::string("Routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Exception("Routine ended by an exception of unknown type");
    }
}
}  // namespace

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    RoutineSlot* slot = h.promise().slot;
    if (h.promise().error) LogEndedBy(h.promise().error);
    if (!slot) return std::noop_coroutine();
    slot->done = true;
    RoutineSlot* parent = slot->parent;
    slot->parent = nullptr;
    if (parent && !parent->cancelled && !parent->done) {
        parent->child = nullptr;
        parent->wait = WaitKind::None;
        return parent->handle;  // the waiting routine goes on at once
    }
    return std::noop_coroutine();
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    Handle c = child;
    child = {};
    return Scheduler().StartChild(c, parent.promise().slot);
}

namespace detail {
void SetWait(Routine::Handle h, WaitKind kind, double until) {
    if (RoutineSlot* slot = h.promise().slot) slot->scheduler->BeginWait(*slot, kind, until);
}
void SetWaitPredicate(Routine::Handle h, std::function<bool()> predicate) {
    SetWait(h, WaitKind::Until);
    if (RoutineSlot* slot = h.promise().slot) slot->predicate = std::move(predicate);
}
void SetWaitOperation(Routine::Handle h, std::shared_ptr<AsyncOperation> op) {
    SetWait(h, WaitKind::Operation);
    if (RoutineSlot* slot = h.promise().slot) slot->operation = std::move(op);
}
}  // namespace detail

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    detail::SetWait(h, WaitKind::Seconds, Time::time() + seconds);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    detail::SetWait(h, WaitKind::RealSeconds, Time::realtimeSinceStartup() + seconds);
}

// --- scheduler ---

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineSlot* RoutineScheduler::Acquire() {
    if (!m_free.empty()) {
        RoutineSlot* slot = m_free.back();
        m_free.pop_back();
        return slot;
    }
    m_slots.push_back(std::make_unique<RoutineSlot>());
    m_slots.back()->index = static_cast<uint32_t>(m_slots.size() - 1);
    m_slots.back()->scheduler = this;
    return m_slots.back().get();
}

Coroutine RoutineScheduler::Start(Routine::Handle h, ScriptComponent* owner) {
    if (!h) return {};
    const Handle<Object>& target = h.promise().target;
    Object* object = target.Get();
    if (!object && !(target == Handle<Object>())) {  // its object is gone: it never runs
        h.destroy();
        return {};
    }
    RoutineSlot* slot = Acquire();
    slot->handle = h;
    slot->owner = owner;
    h.promise().slot = slot;
    m_active.push_back(slot);
    if (object) {
        slot->targetSlot = object->SlotIndex();
        m_byTarget.emplace(slot->targetSlot, slot);
    }
    if (owner) ++owner->m_routineCount;
    Coroutine c{slot->index, slot->generation};
    h.resume();
    if (slot->done) m_needsSweep = true;
    return c;
}

void RoutineScheduler::BeginWait(RoutineSlot& slot, WaitKind kind, double until) {
    slot.wait = kind;
    slot.until = until;
    if (kind == WaitKind::FixedStep) {
        slot.stamp = fixedSteps;
        ++m_phaseWaits[FIXED_STEP_WAITS];
    } else if (kind == WaitKind::EndOfFrame) {
        slot.stamp = inEndOfFrame ? frame + 1 : frame;
        ++m_phaseWaits[END_OF_FRAME_WAITS];
    } else {
        slot.stamp = frame;
    }
}

void RoutineScheduler::EndPhaseWait(const RoutineSlot& slot) {
    if (slot.wait == WaitKind::FixedStep) --m_phaseWaits[FIXED_STEP_WAITS];
    if (slot.wait == WaitKind::EndOfFrame) --m_phaseWaits[END_OF_FRAME_WAITS];
}

bool RoutineScheduler::StartChild(Routine::Handle child, RoutineSlot* parent) {
    // A stopped parent (its owner gone) neither starts the child nor goes on: it stays suspended
    // until the sweep frees it.
    if (parent && parent->cancelled) {
        child.destroy();
        return true;
    }
    if (!Start(child, parent ? parent->owner : nullptr)) return false;  // ended at once
    RoutineSlot* slot = child.promise().slot;
    if (parent && parent->cancelled) return true;                // the child stopped it
    if (!parent || slot->done || slot->cancelled) return false;  // the parent goes on at once
    slot->parent = parent;
    parent->child = slot;
    parent->wait = WaitKind::Child;
    return true;
}

void RoutineScheduler::Cancel(RoutineSlot* slot) {
    if (slot->owner) --slot->owner->m_routineCount;
    slot->owner = nullptr;  // the owner may be going away; an ended routine forgets it too
    if (slot->done || slot->cancelled) return;
    slot->cancelled = true;
    if (RoutineSlot* parent = slot->parent) {  // the waiting routine goes on next frame
        parent->child = nullptr;
        parent->wait = WaitKind::NextFrame;
        parent->stamp = frame;
        slot->parent = nullptr;
    }
    if (RoutineSlot* child = slot->child) {
        child->parent = nullptr;
        slot->child = nullptr;
    }
    m_needsSweep = true;
}

void RoutineScheduler::Stop(Coroutine c) {
    if (!c || c.index >= m_slots.size()) return;
    RoutineSlot* slot = m_slots[c.index].get();
    if (slot->generation == c.generation && slot->handle) Cancel(slot);
}

void RoutineScheduler::StopAll(const ScriptComponent* owner) {
    if (!owner || owner->m_routineCount == 0) return;
    for (size_t i = 0; i < m_active.size() && owner->m_routineCount > 0; ++i)
        if (m_active[i]->owner == owner) Cancel(m_active[i]);
}

void RoutineScheduler::StopAllFor(const Object& target) {
    if (m_byTarget.empty()) return;
    auto [first, last] = m_byTarget.equal_range(target.SlotIndex());
    for (auto it = first; it != last; ++it) {
        it->second->targetSlot = 0;
        Cancel(it->second);
    }
    m_byTarget.erase(first, last);
}

void RoutineScheduler::Untarget(RoutineSlot* slot) {
    auto [first, last] = m_byTarget.equal_range(slot->targetSlot);
    for (auto it = first; it != last; ++it) {
        if (it->second == slot) {
            m_byTarget.erase(it);
            break;
        }
    }
    slot->targetSlot = 0;
}

namespace detail {
void EndRoutinesFor(const Object& target) {
    if (Engine* engine = Engine::Current()) engine->scheduler().StopAllFor(target);
}
}  // namespace detail

bool RoutineScheduler::PredicateHolds(RoutineSlot& s) {
    try {
        return s.predicate();
    } catch (...) {  // thrown inside the routine's wait: it ends that routine
        LogEndedBy(std::current_exception());
        Cancel(&s);
        return false;
    }
}

bool RoutineScheduler::Ready(RoutineSlot& s, Pass pass) {
    if (s.done || s.cancelled) return false;
    switch (pass) {
        case Pass::FixedStep: return s.wait == WaitKind::FixedStep && fixedSteps > s.stamp;
        case Pass::EndOfFrame: return s.wait == WaitKind::EndOfFrame && frame >= s.stamp;
        case Pass::Routines: break;
    }
    if (frame <= s.stamp) return false;
    switch (s.wait) {
        case WaitKind::NextFrame: return true;
        // The tolerance absorbs float seconds summed in double time.
        case WaitKind::Seconds: return Time::time() + 1e-6 >= s.until;
        case WaitKind::RealSeconds: return Time::realtimeSinceStartup() + 1e-6 >= s.until;
        case WaitKind::Until:
            return !s.predicate || PredicateHolds(s);
        case WaitKind::Operation: return !s.operation || s.operation->isDone();
        default: return false;
    }
}

void RoutineScheduler::Run(Pass pass) {
    // The phase passes look at the slots only when some routine waits for that phase.
    const bool none = (pass == Pass::FixedStep && m_phaseWaits[FIXED_STEP_WAITS] == 0) ||
                      (pass == Pass::EndOfFrame && m_phaseWaits[END_OF_FRAME_WAITS] == 0);
    // Routines started during the pass are appended and checked too; their stamps keep them
    // waiting until a later frame.
    for (size_t i = 0; !none && i < m_active.size(); ++i) {
        RoutineSlot* slot = m_active[i];
        if (!Ready(*slot, pass)) continue;
        // Only these two waits hold something to let go of.
        if (slot->wait == WaitKind::Until)
            slot->predicate = nullptr;
        else if (slot->wait == WaitKind::Operation)
            slot->operation.reset();
        EndPhaseWait(*slot);
        slot->wait = WaitKind::None;
        slot->handle.resume();
        if (slot->done) m_needsSweep = true;
    }
    if (m_needsSweep) Sweep();
}

void RoutineScheduler::Sweep() {
    m_needsSweep = false;
    size_t keep = 0;
    for (size_t i = 0; i < m_active.size(); ++i) {
        RoutineSlot* slot = m_active[i];
        if (!slot->done && !slot->cancelled) {
            m_active[keep++] = slot;
            continue;
        }
        if (slot->done && slot->owner) --slot->owner->m_routineCount;
        if (slot->parent) slot->parent->child = nullptr;
        if (slot->child) slot->child->parent = nullptr;
        if (slot->targetSlot) Untarget(slot);
        EndPhaseWait(*slot);
        m_dead.push_back(slot->handle);
        uint32_t generation = slot->generation + 1, index = slot->index;
        *slot = RoutineSlot{};
        slot->generation = generation;
        slot->index = index;
        slot->scheduler = this;
        m_free.push_back(slot);
    }
    m_active.resize(keep);
    // Destroying a frame runs its locals' destructors, which may start or stop routines.
    while (!m_dead.empty()) {
        Routine::Handle h = m_dead.back();
        m_dead.pop_back();
        h.destroy();
    }
    if (m_needsSweep) Sweep();
}

void RoutineScheduler::Clear() {
    for (RoutineSlot* slot : m_active) Cancel(slot);
    Sweep();
}

}  // namespace keel::engine
