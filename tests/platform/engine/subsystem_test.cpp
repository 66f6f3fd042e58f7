// Engine services: start and stop order, frame phase hooks, and services that throw.
#include <gtest/gtest.h>

#include <stdexcept>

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

// A registered service: every engine made in this program has one.
class Registered : public Subsystem {
public:
    Registered() : Subsystem("Registered", SubsystemOrder::UI) {}
};
const SubsystemRegistration<Registered> REGISTERED;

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
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"all.BeforeUpdate", "Update", "LateUpdate",
                                        "all.AfterLateUpdate", "late.AfterLateUpdate",
                                        "end-of-frame routine", "all.EndOfFrame"}));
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

TEST_F(Services, RegisteredServicesComeWithEveryEngine) {
    EXPECT_NE(eng().FindSubsystem<Registered>(), nullptr);
    EXPECT_EQ(eng().FindSubsystem<Probe>(), nullptr);
}
