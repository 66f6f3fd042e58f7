// Reflected properties: a component's script fields read and written from Lua through its
// reflection table, with the table's kinds and types enforced.
#include "platform/luahost/reflected_properties.h"

#include <gtest/gtest.h>

#include "platform/luahost/convert.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

using namespace keel::engine;

enum class Mood { Calm = 0, Angry = 3 };

struct Walker : ScriptComponent {
    float m_Speed = 1;
    Mood m_Mood = Mood::Calm;
    Handle<Transform> m_Target;
    Vec3 m_Home;
    bool m_Hidden = false;

    static void Reflect(FieldTable<Walker>& t) {
        t.Field("speed", &Walker::m_Speed, Save | Script);
        t.Enum("mood", &Walker::m_Mood, {{"Calm", 0}, {"Angry", 3}}, Save | Script);
        t.Field("target", &Walker::m_Target, Save | Script);
        t.Field("home", &Walker::m_Home, Script);
        t.Field("hidden", &Walker::m_Hidden, Save);  // no script property
    }
};

class ReflectedPropertiesTest : public LuaTest {
protected:
    ReflectedPropertiesTest() {
        ComponentRegistry::Instance().Register<Walker>("Walker");
        luahost::RegisterReflectedClass<Walker, ScriptComponent>(L(), "Test.Walker");
        GameObject* go = GameObject::Create("W");
        walker = go->AddComponent<Walker>();
        luahost::PushObject(L(), walker);
        lua_setglobal(L(), "w");
        luahost::PushObject(L(), go->transform());
        lua_setglobal(L(), "t");
    }
    Walker* walker;
};

TEST_F(ReflectedPropertiesTest, ScriptFieldsReadAndWriteThroughTheTable) {
    Run("w.speed = 2.5; w.mood = 3; w.target = t; w.home = {x = 1, y = 2, z = 3}");
    EXPECT_EQ(walker->m_Speed, 2.5f);
    EXPECT_EQ(walker->m_Mood, Mood::Angry);
    EXPECT_EQ(walker->m_Target.Get(), walker->transform());
    EXPECT_EQ(walker->m_Home, (Vec3{1, 2, 3}));
    EXPECT_EQ(Eval<float>("w.speed"), 2.5f);
    EXPECT_EQ(Eval<int>("w.mood"), 3);
    EXPECT_TRUE(Eval<bool>("w.target == t"));
    EXPECT_EQ(Eval<float>("w.home.y"), 2.0f);
    Run("w.target = nil");
    EXPECT_FALSE(walker->m_Target);
    EXPECT_TRUE(Eval<bool>("w.hidden == nil"));
}

TEST_F(ReflectedPropertiesTest, WrongValuesRaiseAndLeaveTheFieldAlone) {
    walker->m_Mood = Mood::Angry;
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"w.speed = 'fast'", "number expected"},         {"w.mood = 2", "mood: no value 2"},
        {"w.target = w", "target: expects a Transform"}, {"w.target = 5", "expected"},
        {"w.hidden = true", "has no property 'hidden'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(ErrorOf(c.code).find(c.error), std::string::npos) << ErrorOf(c.code);
    }
    EXPECT_EQ(walker->m_Speed, 1.0f);
    EXPECT_EQ(walker->m_Mood, Mood::Angry);
}

}  // namespace
}  // namespace keel::testing
