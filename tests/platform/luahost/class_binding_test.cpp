// Class binding: methods, overloads, properties, statics, enums, value types, byte arrays,
// inheritance, destroyed objects and argument errors, on a small bound test class.
#include "platform/luahost/class_binding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/engine/game_object.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

using namespace keel::luahost;
using engine::Vec3;

enum class Mode { Slow = 0, Fast = 1 };

class Mover : public engine::ScriptComponent {
public:
    float speed = 1;
    Vec3 position;
    Mode mode = Mode::Slow;
    static inline std::string label = "movers";
};

class FastMover final : public Mover {};  // not registered: seen as Test.Mover

// A plain class shared between C++ and Lua, holding bytes.
struct Packet {
    std::vector<uint8_t> bytes;
};

int g_guardsAlive = 0;
struct Guard {
    Guard() { ++g_guardsAlive; }
    ~Guard() { --g_guardsAlive; }
};

// --- the binding file of Mover, as a shell class would write it ---
int Mover_MoveX(lua_State* L) {
    Mover* self = CheckObject<Mover>(L, 1);
    self->position.x += Check<float>(L, 2) * self->speed;
    return 0;
}
int Mover_MoveXyz(lua_State* L) {
    Mover* self = CheckObject<Mover>(L, 1);
    self->position = self->position + Vec3{Check<float>(L, 2), Check<float>(L, 3), Check<float>(L, 4)};
    return 0;
}
int Mover_MoveVec(lua_State* L) {
    Mover* self = CheckObject<Mover>(L, 1);
    self->position = self->position + Check<Vec3>(L, 2);
    return 0;
}
constexpr Overload Mover_Move_OVERLOADS[] = {
    {"number", &Mover_MoveX},
    {"number, number, number", &Mover_MoveXyz},
    {"table", &Mover_MoveVec},
};
// mover:Follow(other) copies the other's position; mover:Follow(name, x?) names the mover.
int Mover_FollowMover(lua_State* L) {
    CheckObject<Mover>(L, 1)->position = CheckObject<Mover>(L, 2)->position;
    return Push(L, "mover");
}
int Mover_FollowName(lua_State* L) {
    CheckObject<Mover>(L, 1)->setName(Check<std::string>(L, 2));
    return Push(L, Opt<int>(L, 3, -1));
}
constexpr Overload Mover_Follow_OVERLOADS[] = {
    {"Test.Mover", &Mover_FollowMover},
    {"string, number?", &Mover_FollowName},
};
int Mover_Fail(lua_State* L) {
    Guard alive;
    CheckObject<Mover>(L, 1);
    throw std::runtime_error("the engine says no");
}
int Mover_get_speed(lua_State* L) { return Push(L, CheckObject<Mover>(L, 1)->speed); }
int Mover_set_speed(lua_State* L) {
    CheckObject<Mover>(L, 1)->speed = Check<float>(L, 2);
    return 0;
}
int Mover_get_position(lua_State* L) { return Push(L, CheckObject<Mover>(L, 1)->position); }
int Mover_set_position(lua_State* L) {
    CheckObject<Mover>(L, 1)->position = Check<Vec3>(L, 2);
    return 0;
}
int Mover_get_mode(lua_State* L) { return Push(L, CheckObject<Mover>(L, 1)->mode); }
int Mover_set_mode(lua_State* L) {
    CheckObject<Mover>(L, 1)->mode = Check<Mode>(L, 2);
    return 0;
}
int Mover_get_label(lua_State* L) { return Push(L, Mover::label); }
int Mover_set_label(lua_State* L) {
    Mover::label = Check<std::string>(L, 1);
    return 0;
}
int Mover_get_count(lua_State* L) { return Push(L, 3); }
// Test.Mover.Find(name) -> the mover on the scene object of that name, or nil.
int Mover_Find(lua_State* L) {
    engine::GameObject* go = engine::GameObject::Find(Check<std::string>(L, 1));
    return Push(L, go ? go->GetComponent<Mover>() : nullptr);
}

constexpr Member MOVER[] = {
    KEEL_LUA_METHOD_OVERLOADS(Mover, Move),
    KEEL_LUA_METHOD_OVERLOADS(Mover, Follow),
    KEEL_LUA_METHOD(Mover, Fail),
    KEEL_LUA_GET(Mover, speed),
    KEEL_LUA_SET(Mover, speed),
    KEEL_LUA_GET(Mover, position),
    KEEL_LUA_SET(Mover, position),
    KEEL_LUA_GET(Mover, mode),
    KEEL_LUA_SET(Mover, mode),
    KEEL_LUA_STATIC_GET(Mover, label),
    KEEL_LUA_STATIC_SET(Mover, label),
    KEEL_LUA_STATIC_GET(Mover, count),
    KEEL_LUA_FUNCTION(Mover, Find),
};

// Test.Packet.New(bytes) -> packet; packet:Bytes() -> bytes; packet:Append(bytes); packet.length
int Packet_New(lua_State* L) {
    auto p = std::make_shared<Packet>();
    p->bytes = Check<std::vector<uint8_t>>(L, 1);
    return Push(L, p);
}
int Packet_Bytes(lua_State* L) { return Push(L, CheckObject<Packet>(L, 1)->bytes); }
int Packet_Append(lua_State* L) {
    std::string_view more = Check<std::string_view>(L, 2);
    auto& bytes = CheckObject<Packet>(L, 1)->bytes;
    bytes.insert(bytes.end(), more.begin(), more.end());
    return 0;
}
int Packet_get_length(lua_State* L) { return Push(L, CheckObject<Packet>(L, 1)->bytes.size()); }

constexpr Member PACKET[] = {
    KEEL_LUA_FUNCTION(Packet, New),
    KEEL_LUA_METHOD(Packet, Bytes),
    KEEL_LUA_METHOD(Packet, Append),
    KEEL_LUA_GET(Packet, length),
};

// Test.Shape, and Test.Square below it: shared classes made by their constructors.
struct Shape {
    virtual ~Shape() = default;
    int sides = 4;
};
struct Square : Shape {
    float side = 2;
};
int Shape_Sides(lua_State* L) { return Push(L, CheckObject<Shape>(L, 1)->sides); }
int Shape_get_sides(lua_State* L) { return Shape_Sides(L); }
int Square_New(lua_State* L) { return PushNew<Square>(L); }
int Square_Area(lua_State* L) {
    const float side = CheckObject<Square>(L, 1)->side;
    return Push(L, side * side);
}
constexpr Member SHAPE[] = {KEEL_LUA_METHOD(Shape, Sides)};
constexpr Member SHAPE_PROPERTIES[] = {KEEL_LUA_GET(Shape, sides)};
constexpr Member SQUARE[] = {KEEL_LUA_FUNCTION(Square, New), KEEL_LUA_METHOD(Square, Area)};

// A class whose objects can hand out owners of themselves.
struct Node : std::enable_shared_from_this<Node> {};
int Node_New(lua_State* L) { return PushNew<Node>(L); }
int Node_Self(lua_State* L) { return Push(L, CheckObject<Node>(L, 1)->shared_from_this()); }
constexpr Member NODE[] = {KEEL_LUA_FUNCTION(Node, New), KEEL_LUA_METHOD(Node, Self)};

void RegisterTestClasses(lua_State* L) {
    RegisterClass<Mover, engine::ScriptComponent>(L, "Test.Mover", MOVER);
    RegisterClass<Packet>(L, "Test.Packet", PACKET);
    RegisterClass<Shape>(L, "Test.Shape", SHAPE);
    RegisterClass<Square, Shape>(L, "Test.Square", SQUARE);
    RegisterClass<Node>(L, "Test.Node", NODE);
    RegisterEnum(L, "Test.Mode", {{"Slow", 0}, {"Fast", 1}});
}
// --- end of the binding file ---

class ClassBinding : public LuaTest {
protected:
    ClassBinding() {
        RegisterTestClasses(L());
        go = engine::GameObject::Create("Runner");
        mover = go->AddComponent<Mover>();
        SetGlobal("m", mover);
    }
    template <class T>
    void SetGlobal(const char* name, const T& value) {
        Push(L(), value);
        lua_setglobal(L(), name);
    }

    engine::GameObject* go;
    Mover* mover;
};

TEST_F(ClassBinding, MethodsPropertiesAndOverloads) {
    Run("m.speed = 2; m:Move(1.5)");
    EXPECT_EQ(mover->position.x, 3.0f);
    Run("m:Move(1, 2, 3)");
    EXPECT_EQ(mover->position, (Vec3{4, 2, 3}));
    Run("m:Move({x = 1, z = -3})");
    EXPECT_EQ(mover->position, (Vec3{5, 2, 0}));
    Run("Test.Mover.Move(m, 1)");  // a method through the class table
    EXPECT_EQ(mover->position.x, 7.0f);
    EXPECT_EQ(Eval<float>("m.speed"), 2.0f);
    EXPECT_EQ(Eval<std::string>("tostring(m.position)"), "(7.00, 2.00, 0.00)");
}

TEST_F(ClassBinding, OverloadsChooseByArgumentKinds) {
    auto* other = engine::GameObject::Create("Other")->AddComponent<Mover>();
    other->position = {9, 9, 9};
    SetGlobal("other", other);
    EXPECT_EQ(Eval<std::string>("m:Follow(other)"), "mover");
    EXPECT_EQ(mover->position, (Vec3{9, 9, 9}));
    EXPECT_EQ(Eval<int>("m:Follow('Leader')"), -1);
    EXPECT_EQ(Eval<int>("m:Follow('Leader', 4)"), 4);
    EXPECT_EQ(mover->name(), "Leader");
    // A nil in an optional place matches; nothing else does.
    EXPECT_EQ(Eval<int>("m:Follow('Leader', nil)"), -1);
    for (const char* bad : {"m:Follow()", "m:Follow(3)", "m:Follow('a', 'b')", "m:Follow('a', 1, 2)",
                            "m:Follow(Test.Packet.New(''))"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf(bad), "test:1: invalid arguments to method: Test.Mover.Follow");
    }
    EXPECT_EQ(ErrorOf("m:Move('x')"), "test:1: invalid arguments to method: Test.Mover.Move");
}

TEST_F(ClassBinding, StaticsAndEnums) {
    EXPECT_EQ(Eval<std::string>("Test.Mover.label"), "movers");
    Run("Test.Mover.label = 'runners'");
    EXPECT_EQ(Mover::label, "runners");
    EXPECT_EQ(Eval<int>("Test.Mover.count"), 3);
    EXPECT_NE(ErrorOf("Test.Mover.count = 4").find("property 'count' of Test.Mover is read-only"),
              std::string::npos);
    // Scripts may add their own helpers to a class table.
    Run("function Test.Mover.Twice(x) return 2 * x end");
    EXPECT_EQ(Eval<int>("Test.Mover.Twice(4)"), 8);
    // A static function returning an object, or nil.
    EXPECT_TRUE(Eval<bool>("rawequal(Test.Mover.Find('Runner'), m)"));
    EXPECT_TRUE(Eval<bool>("Test.Mover.Find('Nobody') == nil"));
    // Enums are numbers by name.
    Run("m.mode = Test.Mode.Fast");
    EXPECT_EQ(mover->mode, Mode::Fast);
    EXPECT_EQ(Eval<int>("m.mode"), 1);
    EXPECT_EQ(Eval<int>("Test.Mode.Slow"), 0);
    Mover::label = "movers";
}

TEST_F(ClassBinding, InheritedMembersAndOneUserdataPerObject) {
    Run("m.name = 'Renamed'; m.enabled = false");
    EXPECT_EQ(mover->name(), "Renamed");
    EXPECT_FALSE(mover->enabled());
    EXPECT_EQ(Eval<int>("m:GetInstanceID()"), mover->GetInstanceID());
    EXPECT_FALSE(Eval<bool>("m.isActiveAndEnabled"));
    // The same object pushed again is the same userdata, also when pushed as a base type.
    SetGlobal("again", static_cast<engine::Object*>(mover));
    EXPECT_TRUE(Eval<bool>("rawequal(m, again)"));
    // An unregistered subclass is seen as its nearest registered class.
    auto* fast = go->AddComponent<FastMover>();
    SetGlobal("fast", static_cast<engine::Component*>(fast));
    EXPECT_EQ(Eval<std::string>("tostring(fast)"), "Test.Mover: Runner");
    Run("fast.speed = 5");
    EXPECT_EQ(fast->speed, 5.0f);
    // A plain behaviour is seen as Engine.ScriptComponent: no Mover members.
    SetGlobal("plain", go->AddComponent<engine::ScriptComponent>());
    EXPECT_TRUE(Eval<bool>("plain.speed == nil and plain.enabled == true"));
    EXPECT_NE(ErrorOf("plain.speed = 1").find("Engine.ScriptComponent has no property 'speed'"),
              std::string::npos);
}

TEST_F(ClassBinding, DestroyedObjectsAnswerAsMissing) {
    SetGlobal("t", go->transform());  // Engine.Transform is not registered here: seen as Component
    Run("keep = m");
    engine::Engine::Destroy(go);
    EXPECT_FALSE(Eval<bool>("IsNull(m)"));  // alive until the end of the frame
    eng().Tick();
    EXPECT_TRUE(Eval<bool>("IsNull(m) and IsNull(keep) and IsNull(t) and IsNull(nil)"));
    EXPECT_FALSE(Eval<bool>("IsNull(3) or IsNull({})"));
    EXPECT_EQ(Eval<std::string>("tostring(m)"), "Test.Mover: null");
    EXPECT_EQ(ErrorOf("local s = m.speed"),
              "test:1: attempt to use a destroyed object (member 'speed' of Test.Mover)");
    EXPECT_EQ(ErrorOf("m.speed = 3"),
              "test:1: attempt to use a destroyed object (member 'speed' of Test.Mover)");
    EXPECT_EQ(ErrorOf("m:Move(1)"),  // a method refuses its destroyed self
              "test:1: bad argument #1 to 'Move' (attempt to use a destroyed object)");
    EXPECT_EQ(ErrorOf("Test.Mover.Fail(keep)"),
              "test:1: bad argument #1 to 'Fail' (attempt to use a destroyed object)");
    // Pushing a destroyed object's handle gives nil.
    SetGlobal("gone", engine::Handle<Mover>(nullptr));
    EXPECT_TRUE(Eval<bool>("gone == nil"));
}

TEST_F(ClassBinding, ArgumentErrorsNameIndexFunctionAndTypes) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"Test.Mover.Find(nil)", "test:1: bad argument #1 to 'Find' (string expected, got nil)"},
        {"Test.Mover.Find()", "test:1: bad argument #1 to 'Find' (string expected, got no value)"},
        {"Test.Packet.New(12)", "test:1: bad argument #1 to 'New' (string expected, got number)"},
        {"local p = Test.Packet.New(''); p:Append(m)",
         "test:1: bad argument #2 to 'Append' (string expected, got Test.Mover)"},
        {"local f = Test.Mover.Fail; f(Test.Packet.New(''))",
         "test:1: bad argument #1 to 'f' (Test.Mover expected, got Test.Packet)"},
        {"m.speed = 'fast'", "test:1: bad value for property 'speed' (number expected, got string)"},
        {"m.position = {x = 'a'}", "test:1: bad value for property 'position' (number expected in field 'x')"},
        {"m.nothing = 1", "test:1: Test.Mover has no property 'nothing'"},
        {"Test.Mover.label = 5", "test:1: bad value for property 'label' (string expected, got number)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ErrorOf(c.code), c.message);
    }
    EXPECT_EQ(lua_gettop(L()), 0);
}

// Whether Check<T> takes the number n, and what it makes of it.
template <class T>
std::string Converted(lua_State* L, lua_Number n) {
    lua_pushnumber(L, n);
    std::string out;
    try {
        out = std::to_string(Check<T>(L, -1));
    } catch (const ArgError& e) {
        out = e.what();
    }
    lua_pop(L, 1);
    return out;
}

TEST_F(ClassBinding, IntegerArgumentsTakeTheIntegerPartWithinTheirRange) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    const std::string refused = "number has no integer representation";
    struct Case {
        std::string got, expected;
    };
    const Case cases[] = {
        {Converted<int>(L(), 1.7), "1"},
        {Converted<int>(L(), -1.7), "-1"},
        {Converted<int>(L(), 2147483647.9), "2147483647"},
        {Converted<int>(L(), -2147483648.9), "-2147483648"},
        {Converted<int>(L(), 2147483648.0), refused},
        {Converted<int>(L(), -2147483649.0), refused},
        {Converted<int>(L(), nan), refused},
        {Converted<int>(L(), inf), refused},
        {Converted<int>(L(), -inf), refused},
        {Converted<uint8_t>(L(), 255), "255"},
        {Converted<uint8_t>(L(), 256), refused},
        {Converted<uint32_t>(L(), -0.5), "0"},
        {Converted<uint32_t>(L(), -1), refused},
        {Converted<uint32_t>(L(), 4294967295.0), "4294967295"},
        {Converted<int64_t>(L(), -9223372036854775808.0), "-9223372036854775808"},
        {Converted<int64_t>(L(), 9223372036854775808.0), refused},
        {Converted<uint64_t>(L(), 18446744073709551616.0), refused},
        {Converted<float>(L(), inf), std::to_string(HUGE_VALF)},  // not an integer: as it is
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
    // An element of an array argument that does not convert names the array's place.
    luaL_dostring(L(), "return {1, 2.5, 'three'}");
    try {
        Check<std::vector<int>>(L(), 1);
        ADD_FAILURE();
    } catch (const ArgError& e) {
        EXPECT_EQ(e.index(), 1);
        EXPECT_STREQ(e.what(), "element #3: number expected, got string");
    }
    lua_pop(L(), 1);
    // Enums convert through their integers.
    EXPECT_EQ(ErrorOf("m.mode = 0/0"),
              "test:1: bad value for property 'mode' (number has no integer representation)");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ClassBinding, CppExceptionBecomesLuaErrorAfterUnwinding) {
    EXPECT_EQ(ErrorOf("m:Fail()"), "test:1: the engine says no");
    EXPECT_EQ(g_guardsAlive, 0);  // the C++ object of the failed call was destroyed
    // Scripts can catch it like any Lua error.
    EXPECT_EQ(Eval<std::string>("select(2, pcall(m.Fail, m))"), "the engine says no");
    EXPECT_EQ(g_guardsAlive, 0);
}

TEST_F(ClassBinding, ByteArraysAndByteStringsKeepEveryByte) {
    Run("p = Test.Packet.New('a\\0b\\255')");
    auto packet = CheckShared<Packet>(L(), (lua_getglobal(L(), "p"), -1));
    lua_pop(L(), 1);
    EXPECT_EQ(packet->bytes, (std::vector<uint8_t>{'a', 0, 'b', 255}));
    Run("p:Append('\\0\\1')");
    EXPECT_EQ(Eval<int>("p.length"), 6);
    EXPECT_EQ(Eval<std::string>("p:Bytes()"), std::string("a\0b\xff\0\1", 6));
    EXPECT_EQ(Eval<std::vector<uint8_t>>("p:Bytes()").size(), 6u);
    // C++ and Lua share the packet; the same packet is the same userdata.
    packet->bytes = {'z'};
    EXPECT_EQ(Eval<std::string>("p:Bytes()"), "z");
    Push(L(), packet);
    lua_setglobal(L(), "same");
    EXPECT_TRUE(Eval<bool>("rawequal(p, same)"));
}

TEST_F(ClassBinding, SharedObjectsLiveWhileEitherSideHoldsThem) {
    std::weak_ptr<Packet> watch;
    {
        auto p = std::make_shared<Packet>();
        watch = p;
        Push(L(), p);
        lua_setglobal(L(), "held");
    }
    lua->Collect();
    EXPECT_FALSE(watch.expired());
    Run("held = nil");
    lua->Collect();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ClassBinding, SharedObjectsFindTheirUserdataAcrossCollections) {
    // The identity cache gives the place of a collected userdata to the next one: a packet
    // pushed again after its userdata was collected must not find the one that took its place.
    auto a = std::make_shared<Packet>(Packet{{'a'}});
    auto b = std::make_shared<Packet>(Packet{{'b'}});
    SetGlobal("a", a);
    Run("a = nil");
    lua->Collect();
    SetGlobal("b", b);
    SetGlobal("a", a);
    SetGlobal("a2", a);
    EXPECT_EQ(Eval<std::string>("a:Bytes() .. b:Bytes()"), "ab");
    EXPECT_TRUE(Eval<bool>("rawequal(a, a2) and not rawequal(a, b)"));
    // Both sides let go: the packet is freed, and an object made after it is a new userdata.
    std::weak_ptr<Packet> watch = a;
    a.reset();
    Run("a = nil; a2 = nil");
    lua->Collect();
    EXPECT_TRUE(watch.expired());
    SetGlobal("c", std::make_shared<Packet>(Packet{{'c'}}));
    EXPECT_EQ(Eval<std::string>("c:Bytes() .. b:Bytes()"), "cb");
    EXPECT_TRUE(Eval<bool>("not rawequal(c, b)"));
}

TEST_F(ClassBinding, ObjectsMadeByConstructorsKeepOneUserdata) {
    Run("sq = Test.Square.New()");
    EXPECT_EQ(Eval<float>("sq:Area() + sq:Sides()"), 8.0f);
    EXPECT_TRUE(Eval<bool>("sq.nothing == nil and tostring(sq):find('^Test.Square: ') ~= nil"));
    // C++ takes an owner back and pushes it again: the same userdata, as base and as itself.
    auto square = CheckShared<Square>(L(), (lua_getglobal(L(), "sq"), -1));
    auto shape = CheckShared<Shape>(L(), -1);
    lua_pop(L(), 1);
    SetGlobal("again", square);
    EXPECT_TRUE(Eval<bool>("rawequal(sq, again)"));
    SetGlobal("again", std::shared_ptr<Square>(shape, square.get()));
    EXPECT_TRUE(Eval<bool>("rawequal(sq, again)"));
    // Pushed as its base class, it is still the same userdata, and still a square.
    SetGlobal("asShape", shape);
    EXPECT_TRUE(Eval<bool>("rawequal(sq, asShape) and asShape:Area() == 4"));
    // First pushed as the base class, then as itself: the userdata now sees the square.
    auto other = std::make_shared<Square>();
    SetGlobal("first", std::shared_ptr<Shape>(other));
    EXPECT_TRUE(Eval<bool>("first.Area == nil"));
    SetGlobal("second", other);
    EXPECT_TRUE(Eval<bool>("rawequal(first, second) and first:Area() == 4"));
    Run("first = nil; second = nil");
    // An object that can make owners of itself is the same userdata without being taken back.
    Run("n = Test.Node.New()");
    EXPECT_TRUE(Eval<bool>("rawequal(n, n:Self())"));
    // Shared either way: C++ keeps the square alive, Lua lets go.
    std::weak_ptr<Square> watch = square;
    square.reset();
    shape.reset();
    Run("sq = nil; again = nil; asShape = nil");
    lua->Collect();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ClassBinding, PropertiesRegisteredLaterReachDerivedObjects) {
    Run("sq = Test.Square.New()");
    EXPECT_TRUE(Eval<bool>("sq.sides == nil"));
    RegisterClass<Shape>(L(), "Test.Shape", SHAPE_PROPERTIES);
    EXPECT_EQ(Eval<int>("sq.sides + sq:Sides() + Test.Square.New().sides"), 12);
    EXPECT_TRUE(Eval<bool>("sq.nothing == nil"));
    EXPECT_EQ(ErrorOf("sq.sides = 3"), "test:1: property 'sides' of Test.Square is read-only");
}

TEST_F(ClassBinding, ValueTypesAreTablesWithOperators) {
    Push(L(), Vec3{1, 2, 3});
    lua_setglobal(L(), "v");
    EXPECT_TRUE(Eval<bool>("getmetatable(v) == Engine.Vec3"));
    EXPECT_EQ(Eval<Vec3>("v + Engine.Vec3.New(1, 1, 1) * 2"), (Vec3{3, 4, 5}));
    EXPECT_TRUE(Eval<bool>("v == Engine.Vec3.New(1, 2, 3) and -v == Engine.Vec3.New(-1, -2, -3)"));
    EXPECT_FLOAT_EQ(Eval<float>("Engine.Vec3.New(3, 4, 0):Magnitude()"), 5.0f);
    EXPECT_EQ(Eval<engine::Vec2>("Engine.Vec2.New(1, 2) - {x = 1, y = 1}"), (engine::Vec2{0, 1}));
    EXPECT_EQ(Eval<engine::Quat>("Engine.Quat.Identity() * Engine.Quat.New(0, 1, 0, 0)"),
              (engine::Quat{0, 1, 0, 0}));
    EXPECT_EQ(Eval<engine::Color>("Engine.Color.New(1, 0.5, 0, 1) * 0.5"),
              (engine::Color{0.5f, 0.25f, 0, 0.5f}));
    EXPECT_EQ(Eval<engine::Color>("{r = 0}"), (engine::Color{0, 1, 1, 1}));  // missing fields: defaults
    EXPECT_EQ(Eval<engine::Rect>("Engine.Rect.New(1, 2, 3, 4)"), (engine::Rect{1, 2, 3, 4}));
    // Values are copies: changing the table changes nothing in C++.
    Run("local p = m.position; p.x = 100");
    EXPECT_EQ(mover->position.x, 0.0f);
}

}  // namespace
}  // namespace keel::testing
