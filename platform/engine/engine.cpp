// The frame loop, destruction, scene loads, the main-thread queue and the engine's services.
#include "platform/engine/engine.h"

#include <algorithm>
#include <map>

#include "platform/engine/application.h"
#include "platform/engine/asset.h"
#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/guarded_call.h"
#include "platform/engine/log.h"

namespace keel::engine {

using detail::Guarded;
using detail::GuardedTask;
namespace {

// Drives everything from Tick: time advances, then fixed steps, starts, updates, coroutines and
// late updates run, with service hooks between them. Changes that would disturb running loops are
// deferred to the frame's tail, where queued destroys, a pending scene load, posted tasks and list
// compaction happen in that order. Behaviours sit in per-callback lists whose removed entries
// become null until compaction. This pointer names the engine that the static entry points act on;
// the constructor sets it and the destructor clears it.
Engine* g_current = nullptr;

// The frame phases of services in the order a frame reaches them (indices of m_phaseServices).
enum PhaseIndex { BEFORE_UPDATE = 0, AFTER_LATE_UPDATE = 1, END_OF_FRAME = 2 };
struct PhaseHook {
    uint8_t bit;
    const char* name;
    void (Subsystem::*hook)();
};
// Rows must stay in PhaseIndex order, because RunPhase and CollectPhaseServices index this table
// and m_phaseServices with the same number.
constexpr PhaseHook PHASES[3] = {
    {Subsystem::BEFORE_UPDATE, "BeforeUpdate", &Subsystem::BeforeUpdate},
    {Subsystem::AFTER_LATE_UPDATE, "AfterLateUpdate", &Subsystem::AfterLateUpdate},
    {Subsystem::END_OF_FRAME, "EndOfFrame", &Subsystem::EndOfFrame},
};

// Inserts service after those of lower or equal order: equal orders keep the order added.
void InsertInOrder(std::vector<std::unique_ptr<Subsystem>>& services,
                   std::unique_ptr<Subsystem> service) {
    auto at = std::upper_bound(services.begin(), services.end(), service->order(),
                               [](int order, const auto& other) { return order < other->order(); });
    services.insert(at, std::move(service));
}

template <class F>
bool GuardedService(Subsystem* s, const char* what, F&& f) {
    return detail::GuardedCall([s] { return s->name(); }, what, std::forward<F>(f));
}

struct SceneRegistry {
    std::map<int, std::pair<std::string, SceneManager::Builder>> scenes;
    std::vector<std::pair<int, SceneManager::LoadedListener>> listeners;
    int nextListener = 1;
};

// The registry is a function-local static, so scenes and listeners can be registered before an
// engine exists and outlast any one engine.
SceneRegistry& Scenes() {
    static SceneRegistry registry;
    return registry;
}

}  // namespace

RoutineScheduler& Scheduler() { return g_current->scheduler(); }

Engine::Engine(std::unique_ptr<Clock> clock) : m_clock(std::move(clock)) {
    // Set before any service is made or started, so their code can already reach the engine
    // through Current.
    g_current = this;
    Log::SetMainThread();
    detail::TimeNow() = detail::TimeState{};
    // Must follow the reset above, which replaces the whole time state including its clock
    // pointer.
    detail::TimeNow().clock = m_clock.get();
    Input::Reset();
    m_activeScene = std::make_unique<Scene>();
    m_activeScene->m_buildIndex = 0;
    m_persistentScene.m_name = "KeptAcrossScenes";
    for (auto& list : m_behaviours) list.reserve(1024);
    // Registered services start in their order, whatever order they registered in.
    std::vector<std::unique_ptr<Subsystem>> services;
    for (const detail::SubsystemFactory& make : detail::RegisteredSubsystems())
        InsertInOrder(services, make());
    // AddSubsystem starts a service at once, so the list has to be fully sorted before this loop.
    for (auto& service : services) AddSubsystem(std::move(service));
}

Engine::~Engine() {
    // Services stop while the scene objects still exist. The scheduler is cleared only after both
    // scenes are gone, since destroying behaviours still runs their callbacks.
    StopSubsystems();
    DestroyScene(*m_activeScene);
    DestroyScene(m_persistentScene);
    m_scheduler.Clear();
    detail::TimeNow().clock = nullptr;
    g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

void Engine::AddSubsystem(std::unique_ptr<Subsystem> service) {
    Subsystem* s = service.get();
    // A service whose Start fails is never listed; it is destroyed on return and gets no Stop.
    if (!GuardedService(s, "Start", [s] { s->Start(); })) return;
    InsertInOrder(m_subsystems, std::move(service));
    // Only flagged here: the phase lists are rebuilt at the next Tick, so adding a service from
    // inside a hook does not change the list RunPhase is walking.
    m_phasesChanged = true;
}

void Engine::StopSubsystems() {
    // Stops in reverse order, so a service can still use those ordered before it.
    for (size_t i = m_subsystems.size(); i-- > 0;) {
        Subsystem* s = m_subsystems[i].get();
        GuardedService(s, "Stop", [s] { s->Stop(); });
    }
}

void Engine::RunPhase(int phase) {
    const PhaseHook& p = PHASES[phase];
    for (Subsystem* s : m_phaseServices[phase])
        GuardedService(s, p.name, [s, &p] { (s->*p.hook)(); });
}

void Engine::CollectPhaseServices() {
    m_phasesChanged = false;
    for (int phase = 0; phase < 3; ++phase) {
        m_phaseServices[phase].clear();
        for (const auto& s : m_subsystems)
            if (s->phases() & PHASES[phase].bit) m_phaseServices[phase].push_back(s.get());
    }
}

template <class F>
void Engine::ForEachBehaviour(ListKind list, F&& f) {
    // Behaviours added during the loop are appended and seen too; their own flags decide.
    std::vector<ScriptComponent*>& items = m_behaviours[list];
    // Indexing and rereading the size are needed because a callback may add behaviours and make
    // the vector reallocate. Removed ones show up as null.
    for (size_t i = 0; i < items.size(); ++i) {
        ScriptComponent* b = items[i];
        if (b) f(b);
    }
}

void Engine::RegisterBehaviour(ScriptComponent* b) {
    // Indexed by list kind, so the entries must keep the order of the ListKind values.
    static constexpr uint8_t WANTS[4] = {0, ScriptComponent::UPDATE,
                                         ScriptComponent::LATE_UPDATE, ScriptComponent::FIXED_UPDATE};
    for (int list = 0; list < 4; ++list) {
        // Every behaviour is in the ALL list (application events); the others by callback.
        if (list != ALL && !(b->m_callbacks & WANTS[list])) continue;
        b->m_listIndex[list] = static_cast<int32_t>(m_behaviours[list].size());
        m_behaviours[list].push_back(b);
    }
    // Queued as a handle, so a behaviour destroyed before its first frame is simply skipped by
    // RunStarts.
    m_pendingStart.emplace_back(b);
}

void Engine::UnregisterBehaviour(ScriptComponent* b) {
    for (int list = 0; list < 4; ++list) {
        int32_t at = b->m_listIndex[list];
        if (at >= 0 && static_cast<size_t>(at) < m_behaviours[list].size() &&
            m_behaviours[list][at] == b) {
            // The slot is emptied rather than erased, since erasing would shift later entries
            // under a running ForEachBehaviour and make it skip one.
            m_behaviours[list][at] = nullptr;
            m_holes = true;
        }
        b->m_listIndex[list] = -1;
    }
}

void Engine::Tick() {
    detail::TimeState& t = detail::TimeNow();
    double raw = m_clock->NextFrameDelta();
    ++t.frameCount;
    m_scheduler.frame = static_cast<uint64_t>(t.frameCount);
    t.unscaledDeltaTime = static_cast<float>(raw);
    // With a raw delta of 0.02 and a time scale of 0.5, deltaTime is 0.01 while unscaledDeltaTime
    // stays 0.02.
    t.deltaTime = static_cast<float>(raw * t.timeScale);
    t.unscaledTime += raw;
    t.time += raw * t.timeScale;

    if (m_phasesChanged) CollectPhaseServices();  // services added since the last frame

    Input::BeginFrame();
    RunFixedSteps();
    RunStarts();
    RunPhase(BEFORE_UPDATE);
    ForEachBehaviour(UPDATE, [](ScriptComponent* b) {
        if (b->Updating()) Guarded(b, "Update", [b] { b->Update(); });
    });
    m_scheduler.Run(RoutineScheduler::Pass::Routines);
    ForEachBehaviour(LATE_UPDATE, [](ScriptComponent* b) {
        if (b->Updating()) Guarded(b, "LateUpdate", [b] { b->LateUpdate(); });
    });
    RunPhase(AFTER_LATE_UPDATE);
    m_scheduler.inEndOfFrame = true;
    m_scheduler.Run(RoutineScheduler::Pass::EndOfFrame);
    m_scheduler.inEndOfFrame = false;
    // Objects queued for destruction last through the end-of-frame coroutines but are gone before
    // the END_OF_FRAME hooks. Requests made after this point wait for the next frame.
    ProcessDestroys();
    RunPhase(END_OF_FRAME);
    ProcessSceneLoad();
    DrainQueue();
    // Compaction moves entries, so it belongs here, where no loop over the behaviour lists is
    // running.
    Compact();
    m_clock->EndFrame(Application::TargetFrameRate());
}

void Engine::RunFixedSteps() {
    detail::TimeState& t = detail::TimeNow();
    float frameDelta = t.deltaTime;
    // A frame far behind (a huge time scale or step) runs a bounded number of fixed steps and
    // drops the rest, instead of stalling the frame.
    const double behind = t.time - t.fixedTime;
    if (behind > Time::MAX_FIXED_STEPS_PER_FRAME * static_cast<double>(Time::FIXED_STEP))
        t.fixedTime = t.time - Time::MAX_FIXED_STEPS_PER_FRAME * static_cast<double>(Time::FIXED_STEP);
    // Runs as many whole steps as the elapsed time holds and leaves the rest for later frames:
    // with a step of 0.02 and 0.05 behind, two run and 0.01 remains. The small tolerance keeps
    // rounding from delaying a step that is just due.
    while (t.fixedTime + Time::FIXED_STEP <= t.time + 1e-9) {
        t.fixedTime += Time::FIXED_STEP;
        t.deltaTime = Time::FIXED_STEP;  // fixed-step code reads the step as its delta
        ++m_scheduler.fixedSteps;
        m_scheduler.inFixedStep = true;
        ForEachBehaviour(FIXED_UPDATE, [](ScriptComponent* b) {
            if (b->Updating()) Guarded(b, "FixedUpdate", [b] { b->FixedUpdate(); });
        });
        m_scheduler.Run(RoutineScheduler::Pass::FixedStep);
        m_scheduler.inFixedStep = false;
    }
    // Restores the frame's own delta for the updates that follow.
    t.deltaTime = frameDelta;
}

void Engine::RunStarts() {
    // A behaviour starts at the first frame it is awake, enabled and active; one added during
    // this frame's updates starts on the next frame.
    m_startNow.swap(m_pendingStart);
    for (size_t i = 0; i < m_startNow.size(); ++i) {
        ScriptComponent* b = m_startNow[i].Get();
        if (!b || b->m_started) continue;
        if (!b->m_awoken || !b->isActiveAndEnabled()) {
            // Not ready yet, so it is queued again and rechecked next frame.
            m_pendingStart.push_back(m_startNow[i]);
            continue;
        }
        // Set before the call, so a Start that fails is not repeated every frame.
        b->m_started = true;
        Guarded(b, "Start", [b] { b->Start(); });
    }
    m_startNow.clear();
}

void Engine::Destroy(Object* object) {
    if (!object || !g_current) return;
    // Queuing the same object twice is harmless: once the first entry destroys it, the second
    // handle yields null.
    g_current->m_pendingDestroy.emplace_back(object);
}

void Engine::ProcessDestroys() {
    // Repeats until nothing is pending, so objects queued by an OnDestroy callback go in the same
    // frame.
    while (!m_pendingDestroy.empty()) {
        m_destroyNow.swap(m_pendingDestroy);
        for (Handle<Object>& h : m_destroyNow) DestroyImmediate(h.Get());
        m_destroyNow.clear();
    }
}

void Engine::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // A callback that destroys its own object again ends here, leaving the work to the outer
        // call.
        if (go->m_destroying) return;
        Handle<GameObject> alive = go;
        go->NotifyDestroy();
        if (!alive) return;  // a callback destroyed it already
        // Detaching hands over ownership, and the reset then deletes the object.
        std::unique_ptr<GameObject> owned = go->DetachFromParent();
        owned.reset();
        return;
    }
    if (auto* component = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(component)) {
            Log::Error("Destroying the transform component is not permitted. Destroy the "
                       "GameObject instead.");
            return;
        }
        GameObject* go = component->gameObject();
        if (auto* b = dynamic_cast<ScriptComponent*>(component)) {
            // Its callbacks may destroy it, or its scene object, at once.
            Handle<ScriptComponent> alive = b;
            if (b->m_enabledNotified) {
                // Cleared before the callback, so a nested destroy from inside OnDisable does not
                // call it a second time.
                b->m_enabledNotified = false;
                Guarded(b, "OnDisable", [b] { b->OnDisable(); });
                if (!alive) return;
            }
            // Comes after OnDisable, so coroutines started there are stopped too.
            b->StopAllCoroutines();
            if (b->m_awoken) {
                b->m_awoken = false;  // OnDestroy once
                Guarded(b, "OnDestroy", [b] { b->OnDestroy(); });
                if (!alive) return;
            }
        }
        if (go) go->RemoveComponent(component);
        return;
    }
    if (auto* asset = dynamic_cast<Asset*>(object)) {
        if (!detail::DestroyAsset(asset))
            Log::Warning("DestroyImmediate: the asset " + asset->name() +
                         " is owned by neither a bundle nor the engine (an atlas sprite?)");
        return;
    }
    Log::Warning("DestroyImmediate: " + object->name() + " is not a scene object or component");
}

// Moves the whole tree under the object's root, even when called on a child. Scene loads destroy
// only the active scene's roots, so the persistent scene survives them.
void Engine::KeepAcrossScenes(GameObject* object) {
    if (!object || !g_current) return;
    Transform* root = object->transform()->root();
    GameObject* go = root->gameObject();
    if (go->m_scene == &g_current->m_persistentScene) return;
    std::unique_ptr<GameObject> owned = go->DetachFromParent();
    go->AttachTo(nullptr, std::move(owned), SIZE_MAX, &g_current->m_persistentScene);
}

// Looks up the last root afresh each time, because destroy callbacks may add or remove roots; ones
// added meanwhile are destroyed as well.
void Engine::DestroyScene(Scene& scene) {
    while (!scene.m_roots.empty()) DestroyImmediate(scene.m_roots.back().get());
}

void Engine::ProcessSceneLoad() {
    if (m_pendingScene < 0) return;
    int index = m_pendingScene;
    // Reset before the builder and listeners run, so a load requested by one of them is kept for
    // the next frame.
    m_pendingScene = -1;
    DestroyScene(*m_activeScene);
    m_activeScene->m_buildIndex = index;
    SceneRegistry& reg = Scenes();
    auto it = reg.scenes.find(index);
    // For an unregistered index the old scene is already gone: the active scene stays empty and
    // unnamed, and listeners are still told.
    m_activeScene->m_name = it == reg.scenes.end() ? std::string() : it->second.first;
    if (it == reg.scenes.end()) {
        Log::Error("Scene with build index " + std::to_string(index) +
                   " couldn't be loaded because it has not been added to the build settings");
    } else if (it->second.second) {
        GuardedTask("Scene builder of " + it->second.first, [&] { it->second.second(*m_activeScene); });
    }
    auto listeners = reg.listeners;  // a listener may add or remove listeners
    for (auto& entry : listeners)  // not a structured binding: clang 14 can't capture one
        GuardedTask("Scene-loaded listener", [&] { entry.second(*m_activeScene); });
}

void Engine::Post(std::function<void()> fn) {
    std::lock_guard lock(m_queueLock);
    m_queue.push_back(std::move(fn));
}

void Engine::SendMessage(std::string objectName, std::string method, std::string text) {
    // The strings move into the task, and the object is looked up only when the queue drains, so
    // it may appear or vanish in between.
    Post([objectName = std::move(objectName), method = std::move(method),
          text = std::move(text)] {
        GameObject* go = GameObject::Find(objectName);
        if (!go) {
            Log::Warning("SendMessage: no active object named " + objectName);
            return;
        }
        bool received = false;
        Handle<GameObject> alive = go;  // a receiver may destroy it at once
        // The handle is tested before the component list is read, as the previous receiver may
        // have destroyed the object. Every script component is offered the message, not just the
        // first taker.
        for (size_t i = 0; alive && i < go->components().size(); ++i) {
            auto* b = dynamic_cast<ScriptComponent*>(go->components()[i].get());
            if (b && b->ReceiveMessage(method, text)) received = true;
        }
        if (!received) Log::Warning("SendMessage " + method + " has no receiver!");
    });
}

void Engine::DrainQueue() {
    {
        std::lock_guard lock(m_queueLock);
        // Tasks run outside the lock, so they can call Post without deadlocking; what they post
        // runs next frame.
        m_draining.swap(m_queue);
    }
    for (auto& fn : m_draining) GuardedTask("Main-thread task", fn);
    m_draining.clear();
}

void Engine::Compact() {
    if (!m_holes) return;
    m_holes = false;
    for (int list = 0; list < 4; ++list) {
        std::vector<ScriptComponent*>& items = m_behaviours[list];
        size_t keep = 0;
        for (ScriptComponent* b : items) {
            if (!b) continue;
            // Order is kept and stored indices follow the moves: A, null, B becomes A, B, and B's
            // index drops from 2 to 1. UnregisterBehaviour relies on these indices.
            b->m_listIndex[list] = static_cast<int32_t>(keep);
            items[keep++] = b;
        }
        items.resize(keep);
    }
}

void Engine::SetPaused(bool paused) {
    // Unlike the update loops, there is no Updating check, so disabled behaviours are told too.
    ForEachBehaviour(ALL, [paused](ScriptComponent* b) {
        Guarded(b, "OnApplicationPause", [b, paused] { b->OnApplicationPause(paused); });
    });
}

void Engine::SetFocused(bool focused) {
    ForEachBehaviour(ALL, [focused](ScriptComponent* b) {
        Guarded(b, "OnApplicationFocus", [b, focused] { b->OnApplicationFocus(focused); });
    });
}

void Engine::Shutdown() {
    // Quit callbacks come first, while services and scene objects are all still there to use.
    ForEachBehaviour(ALL, [](ScriptComponent* b) {
        Guarded(b, "OnApplicationQuit", [b] { b->OnApplicationQuit(); });
    });
    StopSubsystems();
    DestroyScene(*m_activeScene);
    DestroyScene(m_persistentScene);
    m_scheduler.Clear();
    Compact();
}

// --- SceneManager ---

void SceneManager::RegisterScene(int buildIndex, std::string name, Builder builder) {
    // Registering an index again replaces its earlier name and builder.
    Scenes().scenes[buildIndex] = {std::move(name), std::move(builder)};
}

void SceneManager::LoadScene(int buildIndex) {
    if (g_current) g_current->RequestSceneLoad(buildIndex);
}

// Needs a live engine, unlike LoadScene, which does nothing without one.
Scene& SceneManager::GetActiveScene() { return g_current->activeScene(); }

int SceneManager::AddSceneLoadedListener(LoadedListener listener) {
    SceneRegistry& reg = Scenes();
    // Ids count up and are not reused, so removing with an old id cannot hit a newer listener.
    int id = reg.nextListener++;
    reg.listeners.emplace_back(id, std::move(listener));
    return id;
}

void SceneManager::RemoveSceneLoadedListener(int id) {
    auto& l = Scenes().listeners;
    // ProcessSceneLoad walks a copy, so a listener removed during that round is still called once
    // more if its turn has not come.
    std::erase_if(l, [id](auto& p) { return p.first == id; });
}

}  // namespace keel::engine
