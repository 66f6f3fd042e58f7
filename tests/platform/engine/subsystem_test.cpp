// Engine services: start and stop order, frame phase hooks, and services that throw.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;
using keel::testing::EngineTest;

namespace {

std::vector<std::string> g_events;

// Records its start, stop and hooks as "name.Hook"; throws from the hook named in throwIn.
class Probe : public Subsystem {
public:
    Probe(std::string name, int order, uint8_t phases = 0, std::string throwIn = {})
        : Subsystem(std::move(name), order, phases), m_throwIn(std::move(throwIn)) {}
    void Start() override { Rec("Start"); }
    void Stop() override { Rec("Stop"); }
    void BeforeUpdate() override { Rec("BeforeUpdate"); }
    void AfterLateUpdate() override { Rec("AfterLateUpdate"); }
    void EndOfFrame() override { Rec("EndOfFrame"); }

private:
    void Rec(const std::string& hook) {
        g_events.push_back(name() + "." + hook);
        if (hook == m_throwIn) throw std::runtime_error("broken " + hook);
    }
    std::string m_throwIn;
};

// Registered services: every engine made in this program has them. Registered against their
// order, they still start in it. They record only when a test asks.
bool g_recordRegistered = false;
template <int ORDER>
class Registered : public Subsystem {
public:
    Registered() : Subsystem("Registered" + std::to_string(ORDER), ORDER) {}
    void Start() override { Rec("Start"); }
    void Stop() override { Rec("Stop"); }

private:
    void Rec(const char* hook) {
        if (g_recordRegistered) g_events.push_back(name() + "." + hook);
    }
};
const SubsystemRegistration<Registered<SubsystemOrder::UI>> LATE_REGISTERED;
const SubsystemRegistration<Registered<SubsystemOrder::WORKERS>> EARLY_REGISTERED;

struct Script : ScriptComponent {
    void Update() override { g_events.push_back("Update"); }
    void LateUpdate() override { g_events.push_back("LateUpdate"); }
};

Routine AtEndOfFrame() {
    co_await WaitForEndOfFrame{};
    g_events.push_back("end-of-frame routine");
}

class Services : public EngineTest {
protected:
    Services() { g_events.clear(); }
    void Add(std::string name, int order, uint8_t phases = 0, std::string throwIn = {}) {
        eng().AddSubsystem(std::make_unique<Probe>(std::move(name), order, phases, throwIn));
    }
};

}  // namespace

TEST_F(Services, StartInOrderAddedAndStopInReverseOrderAtShutdownAndAtTheEnd) {
    Add("web", SubsystemOrder::WEB);
    Add("workers", SubsystemOrder::WORKERS);
    Add("web2", SubsystemOrder::WEB);
    Add("audio", SubsystemOrder::AUDIO);
    EXPECT_EQ(g_events, (std::vector<std::string>{"web.Start", "workers.Start", "web2.Start",
                                                  "audio.Start"}));
    g_events.clear();
    eng().Shutdown();
    const std::vector<std::string> stops{"audio.Stop", "web2.Stop", "web.Stop", "workers.Stop"};
    EXPECT_EQ(g_events, stops);
    g_events.clear();
    ResetEngine();
    EXPECT_EQ(g_events, stops);
}

TEST_F(Services, HooksRunAtTheirFramePhasesOnlyForServicesAskingForThem) {
    GameObject::Create("A")->AddComponent<Script>();
    Add("all", SubsystemOrder::TWEENS,
        Subsystem::BEFORE_UPDATE | Subsystem::AFTER_LATE_UPDATE | Subsystem::END_OF_FRAME);
    Add("late", SubsystemOrder::UI, Subsystem::AFTER_LATE_UPDATE);
    Add("none", SubsystemOrder::AUDIO);
    eng().Tick();  // Start
    g_events.clear();
    GameObject::Find("A")->GetComponent<Script>()->StartCoroutine(AtEndOfFrame());
    eng().Tick();
    EXPECT_EQ(g_events, (std::vector<std::string>{"all.BeforeUpdate", "Update", "LateUpdate",
                                                  "all.AfterLateUpdate", "late.AfterLateUpdate",
                                                  "end-of-frame routine", "all.EndOfFrame"}));
}

// Adds a probe to the engine from its first BeforeUpdate.
class Adder : public Subsystem {
public:
    Adder() : Subsystem("adder", SubsystemOrder::UI, BEFORE_UPDATE) {}
    void BeforeUpdate() override {
        g_events.push_back("adder.BeforeUpdate");
        if (m_added) return;
        m_added = true;
        Engine::Current()->AddSubsystem(std::make_unique<Probe>("added", SubsystemOrder::WEB,
                                                                BEFORE_UPDATE | AFTER_LATE_UPDATE));
    }

private:
    bool m_added = false;
};

TEST_F(Services, AServiceAddedDuringAFrameStartsAtOnceAndGetsHooksFromTheNextFrame) {
    eng().AddSubsystem(std::make_unique<Adder>());
    eng().Tick();
    EXPECT_EQ(g_events, (std::vector<std::string>{"adder.BeforeUpdate", "added.Start"}));
    g_events.clear();
    eng().Tick();
    EXPECT_EQ(g_events, (std::vector<std::string>{"added.BeforeUpdate", "adder.BeforeUpdate",
                                                  "added.AfterLateUpdate"}));
}

TEST_F(Services, ThrowingServicesAreLoggedAndTheFrameGoesOn) {
    Add("bad", SubsystemOrder::WEB, Subsystem::BEFORE_UPDATE, "BeforeUpdate");
    Add("good", SubsystemOrder::AUDIO, Subsystem::BEFORE_UPDATE);
    Add("dead", SubsystemOrder::SOCKETS, Subsystem::BEFORE_UPDATE, "Start");
    EXPECT_TRUE(Logged("Start of dead: broken Start"));
    eng().RunFrames(2);
    EXPECT_TRUE(Logged("BeforeUpdate of bad: broken BeforeUpdate"));
    g_events.clear();
    eng().Tick();
    // A service whose Start threw gets neither hooks nor Stop.
    EXPECT_EQ(g_events, (std::vector<std::string>{"bad.BeforeUpdate", "good.BeforeUpdate"}));
    g_events.clear();
    eng().Shutdown();
    EXPECT_EQ(g_events, (std::vector<std::string>{"good.Stop", "bad.Stop"}));
}

TEST_F(Services, RegisteredServicesComeWithEveryEngineAndStartInTheirOrder) {
    EXPECT_NE(eng().FindSubsystem<Registered<SubsystemOrder::UI>>(), nullptr);
    EXPECT_EQ(eng().FindSubsystem<Probe>(), nullptr);
    ResetEngine();
    g_recordRegistered = true;
    {
        Engine engine;
        EXPECT_EQ(g_events,
                  (std::vector<std::string>{"Registered100.Start", "Registered900.Start"}));
        g_events.clear();
    }
    g_recordRegistered = false;
    EXPECT_EQ(g_events, (std::vector<std::string>{"Registered900.Stop", "Registered100.Stop"}));
}
