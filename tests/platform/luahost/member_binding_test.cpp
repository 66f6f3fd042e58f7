// Deduced member entries: methods, functions, properties and statics bound straight from C++
// members, and the stack-balance check of checking builds.
#include "platform/luahost/member_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

using namespace keel::luahost;
using engine::Vec3;

enum class Gear { Low = 1, High = 7 };

class Car : public engine::ScriptComponent {
public:
    float speed = 0;
    Gear gear = Gear::Low;
    static inline int built = 0;

    // Arguments of several kinds; the result tells the order they arrived in.
    std::string Describe(int wheels, const std::string& colour, Vec3 at) const {
        return std::to_string(wheels) + " " + colour + " " + std::to_string(at.x);
    }
    void Accelerate(float by) { speed += by; }
    const std::string& plate() const { return m_plate; }
    void setPlate(std::string_view plate) { m_plate = plate; }
    Car* Self() { return this; }
    static std::vector<std::string> Models(int count) {
        return std::vector<std::string>(count, "T");
    }
    static int Built() { return built; }

private:
    std::string m_plate = "KEEL-1";
};

class RaceCar final : public Car {};

constexpr Member CAR[] = {
    BoundMethod<&Car::Describe>("Describe"),
    BoundMethod<&Car::Accelerate>("Accelerate"),
    BoundMethod<&Car::Self>("Self"),
    BoundGet<&Car::plate>("plate"),
    BoundSet<&Car::setPlate>("plate"),
    BoundGet<&Car::speed>("speed"),
    BoundSet<&Car::speed>("speed"),
    BoundGet<&Car::gear>("gear"),
    BoundSet<&Car::gear>("gear"),
    BoundFunction<&Car::Models>("Models"),
    BoundStaticGet<&Car::built>("built"),
    BoundStaticSet<&Car::built>("built"),
    BoundStaticGet<&Car::Built>("builtCount"),
};

// A hand-written entry that leaves a stray value under its result.
int Car_Leaky(lua_State* L) {
    lua_pushnil(L);
    return Push(L, 1);
}
constexpr Member CAR_LEAKY[] = {KEEL_LUA_FUNCTION(Car, Leaky)};

class MemberBinding : public LuaTest {
protected:
    MemberBinding() {
        RegisterClass<Car, engine::ScriptComponent>(L(), "Test.Car", CAR);
        RegisterClass<RaceCar, Car>(L(), "Test.RaceCar", {});
        RegisterEnum(L(), "Test.Gear", {{"Low", 1}, {"High", 7}});
        car = engine::GameObject::Create("Car")->AddComponent<Car>();
        PushObject(L(), car);
        lua_setglobal(L(), "car");
    }
    Car* car;
};

}  // namespace

TEST_F(MemberBinding, MethodsAndFunctionsConvertArgumentsAndResults) {
    EXPECT_EQ(Eval<std::string>("car:Describe(4, 'red', {x = 2})"), "4 red 2.000000");
    Run("car:Accelerate(1.5); Test.Car.Accelerate(car, 1)");
    EXPECT_EQ(car->speed, 2.5f);
    EXPECT_TRUE(Eval<bool>("rawequal(car:Self(), car)"));
    EXPECT_EQ(Eval<int>("#Test.Car.Models(3)"), 3);
    EXPECT_EQ(Eval<std::string>("Test.Car.Models(1)[1]"), "T");
    // A method of the base class takes a derived object as self.
    auto* race = car->gameObject()->AddComponent<RaceCar>();
    PushObject(L(), race);
    lua_setglobal(L(), "race");
    Run("race:Accelerate(4)");
    EXPECT_EQ(race->speed, 4.0f);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(MemberBinding, PropertiesFromGettersSettersFieldsAndStatics) {
    EXPECT_EQ(Eval<std::string>("car.plate"), "KEEL-1");
    Run("car.plate = 'LUA-2'; car.speed = 9; car.gear = Test.Gear.High");
    EXPECT_EQ(car->plate(), "LUA-2");
    EXPECT_EQ(car->speed, 9.0f);
    EXPECT_EQ(car->gear, Gear::High);
    EXPECT_EQ(Eval<int>("car.gear"), 7);
    Run("Test.Car.built = 5");
    EXPECT_EQ(Car::built, 5);
    EXPECT_EQ(Eval<int>("Test.Car.built + Test.Car.builtCount"), 10);
    EXPECT_NE(ErrorOf("Test.Car.builtCount = 1").find("read-only"), std::string::npos);
    Car::built = 0;
}

TEST_F(MemberBinding, ErrorsNameTheFirstBadArgumentAndADestroyedSelf) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"car:Describe('x', 5, {})",
         "test:1: bad argument #2 to 'Describe' (number expected, got string)"},
        {"car:Describe(4, 5, {})",
         "test:1: bad argument #3 to 'Describe' (string expected, got number)"},
        {"car:Describe(4, 'red')",
         "test:1: bad argument #4 to 'Describe' (Engine.Vec3 expected, got no value)"},
        {"car:Accelerate()",
         "test:1: bad argument #2 to 'Accelerate' (number expected, got no value)"},
        {"Test.Car.Accelerate(1, 2)",
         "test:1: bad argument #1 to 'Accelerate' (Test.Car expected, got number)"},
        {"Test.Car.Models(math.huge)",
         "test:1: bad argument #1 to 'Models' (number has no integer representation)"},
        {"car.plate = 3", "test:1: bad value for property 'plate' (string expected, got number)"},
        {"Test.Car.built = 'x'",
         "test:1: bad value for property 'built' (number expected, got string)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ErrorOf(c.code), c.message);
    }
    engine::Engine::DestroyImmediate(car->gameObject());
    EXPECT_EQ(ErrorOf("car:Accelerate(1)"),
              "test:1: bad argument #1 to 'Accelerate' (attempt to use a destroyed object)");
    EXPECT_EQ(ErrorOf("local p = car.plate"),
              "test:1: attempt to use a destroyed object (member 'plate' of Test.Car)");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(MemberBinding, CheckingBuildsRefuseABindingThatUnbalancesTheStack) {
    if (!detail::STACK_CHECK) GTEST_SKIP() << "the stack check is off in this build";
    RegisterClass<Car, engine::ScriptComponent>(L(), "Test.Car", CAR_LEAKY);
    EXPECT_EQ(ErrorOf("Test.Car.Leaky()"),
              "test:1: bound function unbalanced the stack: it returned 1 results with 2 values "
              "pushed");
}

}  // namespace keel::testing
