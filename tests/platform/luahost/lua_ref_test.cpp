// Function and table references, run-time typed arguments and the delegate factory.
#include "platform/luahost/lua_ref.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/luahost/delegate.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

using namespace keel::luahost;

using LuaRefTest = LuaTest;

TEST_F(LuaRefTest, DisposeReleasesTheRegistryReferenceExactlyOnce) {
    Run("function f() return 1 end");
    int before = lua->referenceCount();
    auto f = lua->GetFunction("f");
    EXPECT_EQ(lua->referenceCount(), before + 1);
    f->Dispose();
    f->Dispose();  // a second release would put the slot twice on the free list
    EXPECT_TRUE(f->IsDisposed());
    EXPECT_FALSE(f->IsLive());
    EXPECT_EQ(lua->referenceCount(), before);
    // Two new references get two different slots, each still seeing its own value.
    Run("g = function() return 2 end; h = function() return 3 end");
    auto g = lua->GetFunction("g");
    auto h = lua->GetFunction("h");
    EXPECT_EQ(g->Invoke<int>(), 2);
    EXPECT_EQ(h->Invoke<int>(), 3);
    f.reset();  // the destructor of a disposed reference releases nothing more
    EXPECT_EQ(g->Invoke<int>(), 2);
    EXPECT_EQ(h->Invoke<int>(), 3);
    g.reset();  // the destructor releases when nobody disposed
    EXPECT_EQ(lua->referenceCount(), before + 1);
}

TEST_F(LuaRefTest, CallsOnADisposedReferenceDoNothingAndReportIt) {
    Run("calls = 0; function f() calls = calls + 1; return 5 end");
    auto f = lua->GetFunction("f");
    f->Dispose();
    f->Call();
    EXPECT_EQ(f->Invoke<int>(), 0);
    EXPECT_EQ(Eval<int>("calls"), 0);
    EXPECT_TRUE(Logged("Lua reference: call on a reference that is disposed"));
    EXPECT_FALSE(IsLive(std::shared_ptr<LuaFunction>()));  // "present" is part of live
}

TEST_F(LuaRefTest, ReferencesSurviveFramesAndCollections) {
    Run("local count = 0; function make() return function(n) count = count + n; return count end end");
    auto counter = lua->GetFunction("make")->Invoke<std::shared_ptr<LuaFunction>>();
    Run("make = nil");
    ASSERT_TRUE(IsLive(counter));
    for (int i = 1; i <= 3; ++i) {
        eng().RunFrames(5);
        lua->Collect();
        EXPECT_EQ(counter->Invoke<int>(10), 10 * i);
    }
}

TEST_F(LuaRefTest, ArgumentsAndResults) {
    auto* go = engine::GameObject::Create("Hero");
    Run("function describe(n, s, obj) return string.format('%g %s %s %d', n, s, obj.name, obj:GetInstanceID()) end");
    auto describe = lua->GetFunction("describe");
    EXPECT_EQ(describe->Invoke<std::string>(2.5, "text", static_cast<engine::Object*>(go)),
              "2.5 text Hero " + std::to_string(go->GetInstanceID()));
    // A result that does not convert is a LuaError, and the stack stays balanced.
    try {
        describe->Invoke<int>(1, "a", static_cast<engine::Object*>(go));
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_EQ(e.message(), "bad result (number expected, got string)");
    }
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaRefTest, RunTimeArgumentsKeepTheirPlacesAroundNil) {
    Run("function args(...) local n = select('#', ...); local t = {...}; "
        "return n .. ':' .. tostring(t[1]) .. ',' .. tostring(t[2]) .. ',' .. tostring(t[3]) .. ',' .. type(t[4]) end");
    Run("seen = nil; function record(...) seen = {n = select('#', ...), ...} end");
    Run("tbl = {1}");
    std::vector<LuaValue> values = {LuaValue(), 7, "x", lua->GetTable("tbl")};
    lua->GetFunction("record")->CallWith(values);
    EXPECT_EQ(Eval<int>("seen.n"), 4);
    EXPECT_TRUE(Eval<bool>("seen[1] == nil and seen[2] == 7 and seen[3] == 'x' and seen[4] == tbl"));
    lua->GetFunction("record")->CallWith(std::vector<LuaValue>{true, nullptr, 2.5f});
    EXPECT_TRUE(Eval<bool>("seen.n == 3 and seen[1] == true and seen[2] == nil and seen[3] == 2.5"));
}

TEST_F(LuaRefTest, TablesReadAndWriteFields) {
    Run("settings = {zip = true, osDir = 'Android', stop = function(self) self.stopped = true end}");
    auto t = lua->GetTable("settings");
    EXPECT_TRUE(t->Get<bool>("zip"));
    EXPECT_EQ(t->Get<std::string>("osDir"), "Android");
    EXPECT_EQ(t->Get<int>("missing", 9), 9);
    // A field of another kind is an error, and the stack stays balanced.
    try {
        t->Get<int>("osDir");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_EQ(e.message(), "bad field 'osDir' (number expected, got string)");
    }
    Run("settings.list = {1, 2, 'three'}");
    EXPECT_THROW(t->Get<std::vector<int>>("list"), LuaError);
    EXPECT_EQ(lua_gettop(L()), 0);
    t->Set("count", 3);
    EXPECT_EQ(Eval<int>("settings.count"), 3);
    t->GetFunction("stop")->Call(t);
    EXPECT_TRUE(Eval<bool>("settings.stopped"));
    EXPECT_EQ(t->GetFunction("zip"), nullptr);
    EXPECT_EQ(lua->GetTable("nothing"), nullptr);
}

// A C++ holder of a callback, as a shell class would bind it.
struct Clicker {
    std::function<int(int)> onClick;
};
int Clicker_New(lua_State* L) { return Push(L, std::make_shared<Clicker>()); }
int Clicker_SetOnClick(lua_State* L) {
    CheckObject<Clicker>(L, 1)->onClick = Opt<std::function<int(int)>>(L, 2, {});
    return 0;
}
constexpr Member CLICKER[] = {
    KEEL_LUA_FUNCTION(Clicker, New),
    KEEL_LUA_METHOD(Clicker, SetOnClick),
};

TEST_F(LuaRefTest, DelegateFactoryTurnsLuaFunctionsIntoCallbacks) {
    RegisterClass<Clicker>(L(), "Test.Clicker", CLICKER);
    Run("c = Test.Clicker.New(); c:SetOnClick(function(n) if n < 0 then error('negative') end return n * 2 end)");
    lua_getglobal(L(), "c");
    std::shared_ptr<Clicker> clicker = CheckShared<Clicker>(L(), -1);
    lua_pop(L(), 1);
    int refs = lua->referenceCount();
    EXPECT_EQ(clicker->onClick(21), 42);
    // A Lua error in the callback is logged with its traceback; the caller gets R{}.
    EXPECT_EQ(clicker->onClick(-1), 0);
    EXPECT_TRUE(LoggedContaining("test:1: negative\nstack traceback:"));
    // Dropping the callback releases its reference.
    Run("c:SetOnClick(nil)");
    EXPECT_FALSE(clicker->onClick);
    EXPECT_EQ(lua->referenceCount(), refs - 1);
    // Straight from C++.
    Run("function twice(x) return x * 2 end");
    auto fn = MakeDelegate<double, double>(lua->GetFunction("twice"));
    EXPECT_EQ(fn(1.25), 2.5);
    EXPECT_FALSE(MakeDelegate<void>(nullptr));
}

}  // namespace
}  // namespace keel::testing
