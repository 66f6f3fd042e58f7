// The drag and press input components from Lua: handler slots set with Lua functions, the
// pointer event and the 2-vector the scripts receive, and the long-press event list.
#include "shell/ui/drag_input_lua.h"

#include <gtest/gtest.h>

#include "platform/engine/input.h"
#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "platform/uikit/uikit_lua.h"
#include "shell/ui/repeat_press_event_trigger.h"
#include "shell/ui/ugui_for_drag.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

// Checks that input components call functions set from Lua. The constructor registers the engine,
// UI and drag types in a bare Lua state and publishes one image as the global `item`. Injected
// pointer events are handled when a frame is stepped, the component calls the script's function,
// and that function writes to a Lua global which Eval reads back as text. Frames last 0.25 s,
// which the long-press test counts on.
class DragInputLua : public UiTest {
protected:
    DragInputLua() : UiTest(0.25) {
        luahost::RegisterEngineTypes(lua.L());
        uikit::RegisterUikitLua(lua.L());
        shell::RegisterDragInputLua(lua.L());
        item = AddImage("Item", {300, 300}, {100, 100})->gameObject();
        luahost::PushObject(lua.L(), item);
        lua_setglobal(lua.L(), "item");
    }
    // Takes an expression with one value and returns its tostring form, so nil reads as "nil". The
    // text is copied before the pop because the pointer belongs to Lua, and the pop keeps the
    // stack level across calls.
    std::string Eval(const std::string& expression) {
        lua.DoString("__result = tostring(" + expression + ")", "test");
        lua_getglobal(lua.L(), "__result");
        std::string v = lua_tostring(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return v;
    }
    // Steps a frame after each injection, so that press, move and release are handled in separate
    // frames.
    void Drag(engine::Vec2 from, engine::Vec2 to) {
        engine::Input::InjectPointerDown(from);
        eng().Tick();
        engine::Input::InjectPointerMove(to);
        eng().Tick();
        engine::Input::InjectPointerUp(to);
        eng().Tick();
    }

    luahost::LuaState lua;
    engine::GameObject* item = nullptr;
};

TEST_F(DragInputLua, ScriptsFillTheSlotsOfUIDragEvent) {
    lua.DoString(R"(
        log = {}
        local ev = UIDragEvent.Get(item)
        ev.OnDragbegin = function(go, d) log[#log + 1] = "begin " .. go.name .. " " .. d.x end
        ev.OnDrags = function(go, d) log[#log + 1] = "drag " .. d.x .. "," .. d.y end
        ev.OnDragend = function(go) log[#log + 1] = "end " .. go.name end
        ev.OnDragEndWithEventData = function(e) log[#log + 1] = "data " .. e.position.x .. " " .. e.pointerDrag.name end
        ev.OnClickDownEvent = function(p) log[#log + 1] = "down " .. p.x .. "," .. p.y end
    )", "test");
    // A second Get must find the component the first one made; otherwise the slots filled above
    // would sit on another object.
    EXPECT_EQ(Eval("UIDragEvent.Get(item) == UIDragEvent.Get(item)"), "true");
    Drag({300, 300}, {340, 330});
    // `d` is the movement, 340 - 300 = 40 and 330 - 300 = 30, while the press point and e.position
    // are positions. OnDragend runs before OnDragEndWithEventData.
    EXPECT_EQ(Eval("table.concat(log, '; ')"),
              "down 300,300; begin Item 40; drag 40,30; end Item; data 340 Item");

    // The handlers look up the global `log` when they run, so they write to the new table.
    lua.DoString("UIDragEvent.Get(item):ClearAllListener(); log = {}", "test");
    EXPECT_EQ(Eval("UIDragEvent.Get(item).OnDragEndWithEventData"), "nil");
    // ClearAllListener leaves this slot in place, which is why the same drag below still logs the
    // press.
    EXPECT_EQ(Eval("type(UIDragEvent.Get(item).OnClickDownEvent)"), "function");
    Drag({300, 300}, {340, 330});
    EXPECT_EQ(Eval("table.concat(log, '; ')"), "down 300,300");
}

TEST_F(DragInputLua, EndDragDelegateGetsTheCanvasPoint) {
    // Added from C++ and then pushed, so the script and the test work on the same component.
    auto* drag = item->AddComponent<shell::UGUIForDrag>();
    luahost::PushObject(lua.L(), drag);
    lua_setglobal(lua.L(), "drag");
    lua.DoString(R"(
        drag.matching = "gem"
        drag.EndDragDelegate = function(v) dropped = v.x .. "," .. v.y end
    )", "test");
    EXPECT_EQ(drag->matching, "gem");
    EXPECT_EQ(Eval("drag.drag"), "true");
    EXPECT_EQ(Eval("drag:IsSameMessage(drag)"), "true");
    Drag({300, 300}, {700, 400});
    // The drop point is measured from the centre of the canvas at (640, 360): 700 - 640 = 60 and
    // 400 - 360 = 40.
    EXPECT_EQ(Eval("dropped"), "60,40");
    lua.DoString("drag.EndDragDelegate = nil", "test");
    // Assigning nil in Lua empties the delegate on the C++ side too.
    EXPECT_FALSE(drag->EndDragDelegate());
}

TEST_F(DragInputLua, LongPressListenersFromScripts) {
    auto* trigger = item->AddComponent<shell::util::RepeatPressEventTrigger>();
    luahost::PushObject(lua.L(), trigger);
    lua_setglobal(lua.L(), "trigger");
    // onLongPress is a list that takes listeners through AddListener, unlike the drag slots, which
    // are assigned.
    lua.DoString(R"(
        count = 0
        trigger.delay = 0.5
        trigger.interval = 0.3
        trigger.onLongPress:AddListener(function() count = count + 1 end)
    )", "test");
    EXPECT_EQ(Eval("util.RepeatPressEventTrigger ~= nil"), "true");
    engine::Input::InjectPointerDown({300, 300});
    // After 0.5 s the next frame is just 0.25 s later, short of the 0.3 s interval, so the repeat
    // waits for the frame after it. That makes firings on frames 2, 4 and 6. The pointer is not
    // released, so isPointDown stays true.
    eng().RunFrames(6);  // fires at 0.5 s, 1.0 s and 1.5 s of holding
    EXPECT_EQ(Eval("count"), "3");
    EXPECT_EQ(Eval("trigger.isPointDown"), "true");
}

}  // namespace
}  // namespace keel::testing
