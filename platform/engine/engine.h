#pragma once
// Engine: the frame loop and the owner of scenes, routines and the main-thread queue.
//
//   Engine engine(std::make_unique<ManualClock>(0.02));
//   GameObject::Create("Boot")->AddComponent<ClientProxy>();
//   while (!Application::QuitRequested()) engine.Tick();
//   engine.Shutdown();
//
// One engine exists at a time (Engine::Current()). Tick() runs one frame: input, fixed steps,
// Start, services before Update, Update, routines, LateUpdate, services after LateUpdate,
// end-of-frame routines, deferred destruction, services at end of frame, scene loads, then the
// main-thread queue. The engine owns its services (subsystem.h): it starts them in order when it
// is made and stops them in reverse at Shutdown and at its end. Everything runs on the thread
// that calls Tick(), except Post and SendMessage, which any thread may call.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/routine_scheduler.h"
#include "platform/engine/scene.h"
#include "platform/engine/subsystem.h"
#include "platform/engine/time.h"

namespace keel::engine {

class Engine {
public:
    explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<ManualClock>());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    void Tick();
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) Tick();
    }
    // Application quit: OnApplicationQuit on every behaviour, every service stops, then every
    // object is destroyed.
    void Shutdown();
    void SetPaused(bool paused);    // OnApplicationPause
    void SetFocused(bool focused);  // OnApplicationFocus

    // Runs fn on the main thread during the next frame's queue drain. Any thread.
    void Post(std::function<void()> fn);
    // Delivers text to the method of the components of the active object named objectName, on
    // the main thread. Any thread.
    void SendMessage(std::string objectName, std::string method, std::string text);

    // Scene object, component or asset (one a bundle or the orphan registry owns): destroyed at
    // the end of the frame / at once.
    static void Destroy(Object* object);
    static void DestroyImmediate(Object* object);
    // Keeps a root object (and its hierarchy) across scene loads.
    static void KeepAcrossScenes(GameObject* object);

    // Takes a service into this engine and starts it at once (nothing happens when its Start
    // throws); it gets its frame hooks from the next frame and stops in its order with the rest.
    void AddSubsystem(std::unique_ptr<Subsystem> service);
    // The engine's service of type T, or nullptr. Borrowed: the engine owns it.
    template <class T>
    T* FindSubsystem() const {
        for (const auto& s : m_subsystems)
            if (auto* found = dynamic_cast<T*>(s.get())) return found;
        return nullptr;
    }

    Scene& activeScene() { return *m_activeScene; }
    Scene& persistentScene() { return m_persistentScene; }
    RoutineScheduler& scheduler() { return m_scheduler; }
    Clock& clock() { return *m_clock; }
    size_t behaviourCount() const { return m_behaviours[ALL].size(); }

    // Internal to the engine.
    void RegisterBehaviour(ScriptComponent* behaviour);
    void UnregisterBehaviour(ScriptComponent* behaviour);
    void RequestSceneLoad(int buildIndex) { m_pendingScene = buildIndex; }

private:
    // The behaviour lists: every behaviour, and those declaring each per-frame callback.
    enum ListKind { ALL = 0, UPDATE = 1, LATE_UPDATE = 2, FIXED_UPDATE = 3 };
    template <class F>
    void ForEachBehaviour(ListKind list, F&& f);
    void RunStarts();
    void RunFixedSteps();
    void ProcessDestroys();
    void ProcessSceneLoad();
    void DrainQueue();
    void Compact();
    void DestroyScene(Scene& scene);
    void StopSubsystems();
    void CollectPhaseServices();
    void RunPhase(int phase);  // index into m_phaseServices

    // Services in start order, and those asking for each frame phase (rebuilt between frames).
    std::vector<std::unique_ptr<Subsystem>> m_subsystems;
    std::vector<Subsystem*> m_phaseServices[3];
    bool m_phasesChanged = false;

    std::unique_ptr<Clock> m_clock;
    RoutineScheduler m_scheduler;
    std::unique_ptr<Scene> m_activeScene;
    Scene m_persistentScene;
    std::vector<ScriptComponent*> m_behaviours[4];  // in order of creation; holes until compacted
    std::vector<Handle<ScriptComponent>> m_pendingStart;
    std::vector<Handle<ScriptComponent>> m_startNow;
    std::vector<Handle<Object>> m_pendingDestroy;
    std::vector<Handle<Object>> m_destroyNow;
    bool m_holes = false;
    int m_pendingScene = -1;
    std::mutex m_queueLock;
    std::vector<std::function<void()>> m_queue;
    std::vector<std::function<void()>> m_draining;
};

}  // namespace keel::engine
