// Component callbacks, activation, destruction and handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/time.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;
using keel::testing::EngineTest;

namespace {

std::vector<std::string>* g_events = nullptr;

struct Recorder : ScriptComponent {
    std::string tag;
    explicit Recorder(std::string t) : tag(std::move(t)) {}
    void Rec(const char* what) {
        if (g_events) g_events->push_back(tag + "." + what);
    }
    void Awake() override { Rec("Awake"); }
    void OnEnable() override { Rec("OnEnable"); }
    void Start() override { Rec("Start"); }
    void Update() override { Rec("Update"); }
    void LateUpdate() override { Rec("LateUpdate"); }
    void FixedUpdate() override { Rec("FixedUpdate"); }
    void OnDisable() override { Rec("OnDisable"); }
    void OnDestroy() override { Rec("OnDestroy"); }
};

// Adds another Recorder to its object during its first Update.
struct Spawner : Recorder {
    Spawner() : Recorder("s") {}
    bool spawned = false;
    void Update() override {
        Recorder::Update();
        if (!spawned) {
            spawned = true;
            gameObject()->AddComponent<Recorder>("late");
        }
    }
};

// Runs the hooks it is given from its callbacks.
struct Reactor : ScriptComponent {
    std::function<void(Reactor&)> awake, enable, disable, destroy, message;
    void Awake() override { Run(awake); }
    void OnEnable() override { Run(enable); }
    void OnDisable() override { Run(disable); }
    void OnDestroy() override { Run(destroy); }
    bool ReceiveMessage(std::string_view, const std::string&) override {
        Run(message);
        return true;
    }
    void Run(const std::function<void(Reactor&)>& hook) {
        if (hook) hook(*this);
    }
};

void DestroyHost(Reactor& r) {
    Engine::DestroyImmediate(r.gameObject());
}

GameObject* ChildOf(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

class Lifecycle : public EngineTest {
protected:
    Lifecycle() { g_events = &events; }
    ~Lifecycle() override { g_events = nullptr; }
    std::vector<std::string> events;
};

}  // namespace

TEST_F(Lifecycle, OrderWithinFramesAndLateAddedComponentStartsNextFrame) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Spawner>();
    EXPECT_EQ(events, (std::vector<std::string>{"s.Awake", "s.OnEnable"}));
    events.clear();
    eng().Tick();  // dt 0.02: one fixed step, skipped before Start
    EXPECT_EQ(events, (std::vector<std::string>{"s.Start", "s.Update", "late.Awake",
                                                "late.OnEnable", "s.LateUpdate"}));
    events.clear();
    eng().Tick();
    EXPECT_EQ(events, (std::vector<std::string>{"s.FixedUpdate", "late.Start", "s.Update",
                                                "late.Update", "s.LateUpdate",
                                                "late.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectDefersAwakeUntilActivated) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform(), false);
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    child->AddComponent<Recorder>("c");
    eng().Tick();
    EXPECT_TRUE(events.empty());
    parent->SetActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    events.clear();
    parent->SetActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"c.OnDisable"}));
}

TEST_F(Lifecycle, DisabledBehaviourIsAwakeButNotUpdated) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>("r");
    r->setEnabled(false);
    eng().Tick();
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.OnDisable"}));
    events.clear();
    r->setEnabled(true);
    eng().Tick();
    EXPECT_EQ(events, (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyIsDeferredToEndOfFrameAndEmptiesHandles) {
    GameObject* go = GameObject::Create("A");
    GameObject* child = GameObject::Create("B");
    child->transform()->SetParent(go->transform());
    auto* r = go->AddComponent<Recorder>("r");
    Handle<GameObject> hgo = go, hchild = child;
    Handle<Recorder> hr = r;
    eng().Tick();
    events.clear();
    Engine::Destroy(go);
    EXPECT_TRUE(hgo && hchild && hr);  // still there until the frame ends
    eng().Tick();
    EXPECT_FALSE(hgo);
    EXPECT_FALSE(hchild);
    EXPECT_FALSE(hr);
    EXPECT_EQ(events.back(), "r.OnDestroy");
    EXPECT_EQ(GameObject::Find("B"), nullptr);
}

TEST_F(Lifecycle, DestroyImmediateAtOnceAndComponentDestroy) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>("r");
    Handle<Recorder> hr = r;
    Engine::DestroyImmediate(r);
    EXPECT_FALSE(hr);
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.OnDisable", "r.OnDestroy"}));
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    Handle<GameObject> hgo = go;
    Engine::DestroyImmediate(go);
    EXPECT_FALSE(hgo);
    Engine::DestroyImmediate(nullptr);  // harmless
}

TEST_F(Lifecycle, CallbacksThatDestroyObjectsAtOnceLeaveTheRestSound) {
    using Events = std::vector<std::string>;
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"OnDisable destroys its object as it is deactivated",
         [this] {
             GameObject* go = GameObject::Create("A");
             go->AddComponent<Reactor>()->disable = DestroyHost;
             go->AddComponent<Recorder>("b");
             Handle<GameObject> h = go;
             events.clear();
             go->SetActive(false);
             EXPECT_FALSE(h);
             EXPECT_EQ(events, (Events{"b.OnDisable", "b.OnDestroy"}));
         }},
        {"Awake destroys its object as it is activated",
         [this] {
             GameObject* go = GameObject::Create("A");
             go->SetActive(false);
             go->AddComponent<Reactor>()->awake = DestroyHost;
             go->AddComponent<Recorder>("b");
             Handle<GameObject> h = go;
             go->SetActive(true);
             EXPECT_FALSE(h);
             EXPECT_TRUE(events.empty());
         }},
        {"OnEnable destroys an earlier sibling as the parent is activated",
         [this] {
             GameObject* p = GameObject::Create("P");
             GameObject* a = ChildOf(p, "A");
             GameObject* b = ChildOf(p, "B");
             GameObject* c = ChildOf(p, "C");
             p->SetActive(false);
             b->AddComponent<Reactor>()->enable = [a](Reactor&) { Engine::DestroyImmediate(a); };
             c->AddComponent<Recorder>("c");
             p->SetActive(true);
             EXPECT_TRUE(c->activeInHierarchy());
             EXPECT_EQ(events, (Events{"c.Awake", "c.OnEnable"}));
         }},
        {"Awake destroys an earlier component as the object is activated",
         [this] {
             GameObject* go = GameObject::Create("A");
             go->SetActive(false);
             go->AddComponent<Recorder>("a");
             auto* r = go->AddComponent<Reactor>();
             r->awake = [](Reactor& self) {
                 Engine::DestroyImmediate(self.GetComponent<Recorder>());
             };
             r->enable = [this](Reactor&) { events.push_back("r.OnEnable"); };
             go->AddComponent<Recorder>("c");
             go->SetActive(true);
             EXPECT_EQ(events, (Events{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy",
                                       "r.OnEnable", "c.Awake", "c.OnEnable"}));
         }},
        {"OnDestroy of a component destroys its object",
         [this] {
             GameObject* go = GameObject::Create("A");
             auto* r = go->AddComponent<Reactor>();
             r->destroy = DestroyHost;
             go->AddComponent<Recorder>("b");
             Handle<GameObject> h = go;
             events.clear();
             Engine::DestroyImmediate(r);
             EXPECT_FALSE(h);
             EXPECT_EQ(events, (Events{"b.OnDisable", "b.OnDestroy"}));
         }},
        {"OnDestroy of a child destroys its parent",
         [this] {
             GameObject* p = GameObject::Create("P");
             GameObject* c = ChildOf(p, "C");
             c->AddComponent<Reactor>()->destroy = [](Reactor& self) {
                 Engine::DestroyImmediate(self.transform()->parent()->gameObject());
             };
             ChildOf(c, "D")->AddComponent<Recorder>("d");
             Handle<GameObject> h = p;
             events.clear();
             Engine::DestroyImmediate(c);
             EXPECT_FALSE(h);
             EXPECT_EQ(events, (Events{"d.OnDisable", "d.OnDestroy"}));
         }},
        {"a message receiver destroys its object",
         [this] {
             GameObject* go = GameObject::Create("Receiver");
             go->AddComponent<Reactor>()->message = DestroyHost;
             go->AddComponent<Recorder>("b");
             Handle<GameObject> h = go;
             eng().SendMessage("Receiver", "OnGameMessage", "{}");
             eng().Tick();
             EXPECT_FALSE(h);
         }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        events.clear();
        run();
        eng().Tick();
    }
}

TEST_F(Lifecycle, DestroyingTransformIsRefused) {
    GameObject* go = GameObject::Create("A");
    Engine::DestroyImmediate(go->transform());
    EXPECT_NE(go->transform(), nullptr);
    EXPECT_EQ(logs.back().first, LogType::Error);
}

TEST_F(Lifecycle, InstanceIdsAreUniqueAndResolve) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(Object::FindObjectFromInstanceID(a->GetInstanceID()), a);
    int id = a->GetInstanceID();
    Engine::DestroyImmediate(a);
    EXPECT_EQ(Object::FindObjectFromInstanceID(id), nullptr);
    GameObject* c = GameObject::Create("C");  // reuses the slot, not the id or the handle
    EXPECT_NE(c->GetInstanceID(), id);
}

TEST_F(Lifecycle, HandlesResolveAcrossSlotTableGrowthAndMissOnceDestroyed) {
    GameObject* a = GameObject::Create("A");
    Handle<GameObject> h = a;
    std::vector<GameObject*> many;
    for (int i = 0; i < 5000; ++i) many.push_back(GameObject::Create("filler"));  // table moves
    EXPECT_EQ(h.Get(), a);
    Engine::DestroyImmediate(a);
    EXPECT_EQ(h.Get(), nullptr);
    Handle<GameObject> reused = GameObject::Create("B");  // takes the freed slot
    EXPECT_NE(reused.Get(), nullptr);
    EXPECT_EQ(h.Get(), nullptr);
    EXPECT_EQ(Handle<GameObject>().Get(), nullptr);
    for (GameObject* go : many) Engine::DestroyImmediate(go);
}

TEST_F(Lifecycle, FindSeesOnlyActiveObjects) {
    GameObject* a = GameObject::Create("Panel");
    GameObject* b = GameObject::Create("Deep");
    b->transform()->SetParent(a->transform());
    EXPECT_EQ(GameObject::Find("Deep"), b);
    a->SetActive(false);
    EXPECT_EQ(GameObject::Find("Deep"), nullptr);
    EXPECT_EQ(GameObject::Find("Panel"), nullptr);
}

TEST_F(Lifecycle, ExceptionInUpdateIsLoggedAndOthersRun) {
    struct Thrower : ScriptComponent {
        void Update() override { throw std::runtime_error("boom"); }
    };
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Thrower>();
    go->AddComponent<Recorder>("r");
    eng().Tick();
    EXPECT_EQ(events.back(), "r.LateUpdate");
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs[0].first, LogType::Exception);
}

TEST_F(Lifecycle, ScenesLoadAtEndOfFrameAndKeepSurvivors) {
    int loaded = -1;
    SceneManager::RegisterScene(3, "Next", [](Scene&) { GameObject::Create("Built"); });
    int id = SceneManager::AddSceneLoadedListener([&](Scene& s) { loaded = s.buildIndex(); });
    GameObject* keep = GameObject::Create("Keep");
    GameObject* child = GameObject::Create("KeepChild");
    child->transform()->SetParent(keep->transform());
    Engine::KeepAcrossScenes(child);  // applies to its root
    Handle<GameObject> gone = GameObject::Create("Gone");
    SceneManager::LoadScene(3);
    EXPECT_TRUE(gone);
    eng().Tick();
    SceneManager::RemoveSceneLoadedListener(id);
    EXPECT_FALSE(gone);
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 3);
    EXPECT_NE(GameObject::Find("Built"), nullptr);
    EXPECT_EQ(GameObject::Find("KeepChild"), child);
}

TEST_F(Lifecycle, ThrowingSceneBuilderAndListenerStayInsideTheFrame) {
    SceneManager::RegisterScene(4, "Broken", [](Scene&) {
        GameObject::Create("Half");
        throw std::runtime_error("builder broke");
    });
    std::vector<int> heard;
    int first = SceneManager::AddSceneLoadedListener([](Scene&) { throw 7; });
    int second = SceneManager::AddSceneLoadedListener([&](Scene& s) { heard.push_back(s.buildIndex()); });
    SceneManager::LoadScene(4);
    EXPECT_NO_THROW(eng().Tick());
    SceneManager::RemoveSceneLoadedListener(first);
    SceneManager::RemoveSceneLoadedListener(second);
    EXPECT_EQ(heard, std::vector<int>{4});  // the listener after the throwing one still hears
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 4);
    EXPECT_NE(GameObject::Find("Half"), nullptr);  // what the builder made before it threw stays
    EXPECT_TRUE(Logged("Scene builder of Broken: builder broke"));
    EXPECT_TRUE(Logged("Scene-loaded listener: unknown exception"));
}

TEST_F(Lifecycle, MessagesReachNamedObjectOnMainThread) {
    struct Receiver : ScriptComponent {
        std::string got;
        bool ReceiveMessage(std::string_view method, const std::string& text) override {
            if (method != "OnGameMessage") return false;
            got = text;
            return true;
        }
    };
    auto* r = GameObject::Create("ExternalInterface")->AddComponent<Receiver>();
    std::thread worker([&] { eng().SendMessage("ExternalInterface", "OnGameMessage", "{\"a\":1}"); });
    worker.join();
    EXPECT_TRUE(r->got.empty());
    eng().Tick();
    EXPECT_EQ(r->got, "{\"a\":1}");
    eng().SendMessage("ExternalInterface", "Nope", "");
    eng().Tick();
    EXPECT_TRUE(Logged("SendMessage Nope has no receiver!"));
}

TEST_F(Lifecycle, PostedWorkRunsOncePerFrameInOrder) {
    std::vector<int> order;
    std::thread a([&] {
        for (int i = 0; i < 100; ++i) eng().Post([&order, i] { order.push_back(i); });
    });
    a.join();
    eng().Tick();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(Lifecycle, ThrowingPostedTaskIsLoggedAndEveryTaskRunsOnce) {
    const std::pair<const char*, std::function<void()>> throwers[] = {
        {"a standard exception", [] { throw std::runtime_error("task failed"); }},
        {"any other value", [] { throw 42; }},
    };
    for (const auto& [name, thrower] : throwers) {
        SCOPED_TRACE(name);
        logs.clear();
        std::vector<int> order;
        eng().Post([&order] { order.push_back(1); });
        eng().Post(thrower);
        eng().Post([&order] { order.push_back(2); });
        ASSERT_NO_THROW(eng().Tick());
        eng().Tick();
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].first, LogType::Exception);
    }
}

TEST_F(Lifecycle, ShutdownSendsQuitThenDestroys) {
    struct Quitter : Recorder {
        Quitter() : Recorder("q") {}
        void OnApplicationQuit() override { Rec("Quit"); }
    };
    GameObject::Create("A")->AddComponent<Quitter>();
    eng().Tick();
    events.clear();
    eng().Shutdown();
    EXPECT_EQ(events, (std::vector<std::string>{"q.Quit", "q.OnDisable", "q.OnDestroy"}));
}

TEST_F(Lifecycle, ApplicationEventsReachBehavioursWithoutFrameCallbacks) {
    // Declares no Update, LateUpdate or FixedUpdate: it is in no per-frame list, yet still hears
    // pause, focus and quit.
    struct Listener : ScriptComponent {
        std::vector<std::string>* out = nullptr;
        void OnApplicationPause(bool p) override { out->push_back(p ? "pause" : "resume"); }
        void OnApplicationFocus(bool f) override { out->push_back(f ? "focus" : "blur"); }
        void OnApplicationQuit() override { out->push_back("quit"); }
    };
    GameObject::Create("A")->AddComponent<Listener>()->out = &events;
    eng().SetPaused(true);
    eng().SetFocused(false);
    eng().Shutdown();
    EXPECT_EQ(events, (std::vector<std::string>{"pause", "blur", "quit"}));
}

// A frame far behind (here a time scale of 1000) runs a bounded number of fixed steps.
TEST_F(EngineTest, AFrameRunsAtMostFiftyFixedSteps) {
    std::vector<std::string> events;
    g_events = &events;
    GameObject::Create("o")->AddComponent<Recorder>("r");
    eng().RunFrames(1);
    Time::setTimeScale(1000);
    events.clear();
    eng().RunFrames(2);
    Time::setTimeScale(1);
    g_events = nullptr;
    EXPECT_EQ(std::count(events.begin(), events.end(), "r.FixedUpdate"),
              2 * Time::MAX_FIXED_STEPS_PER_FRAME);
}
