// UIDragEvent through the real event system: which slot hears which notification, deltas
// against positions, and ClearAllListener sparing OnClickDownEvent.
#include "shell/ui/ui_drag_event.h"

#include <gtest/gtest.h>

#include "platform/engine/input.h"
#include "platform/luahost/lua_state.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

using engine::GameObject;
using engine::Vec2;

class UIDragEventTest : public UiTest {
protected:
    UIDragEventTest() {
        item = AddImage("Item", {300, 300}, {200, 100})->gameObject();
        events = shell::UIDragEvent::Get(item);
        events->OnDragbegin = [this](GameObject* go, Vec2 v) { Hear("begin", go, v); };
        events->OnDrags = [this](GameObject* go, Vec2 v) { Hear("drag", go, v); };
        events->OnDragend = [this](GameObject* go) { Hear("end", go, {}); };
        events->OnClick = [this](GameObject* go) { Hear("click", go, {}); };
        lua.DoString("downs = {}\nfunction OnDown(p) downs[#downs + 1] = p end");
        events->OnClickDownEvent = lua.GetFunction("OnDown");
        eng().Tick();
    }

    void Hear(const std::string& what, GameObject* go, Vec2 v) {
        EXPECT_EQ(go, item) << what;
        heard.push_back(what);
        values.push_back(v);
    }
    void Tap(Vec2 at) {
        engine::Input::InjectPointerDown(at);
        eng().Tick();
        engine::Input::InjectPointerUp(at);
        eng().Tick();
    }
    // Screen positions the script's OnDown received, as "x,y".
    std::vector<std::string> Downs() {
        lua.DoString(
            "text = ''\nfor _, p in ipairs(downs) do text = text .. p.x .. ',' .. p.y .. ';' end");
        lua_getglobal(lua.L(), "text");
        std::string text = lua_tostring(lua.L(), -1);
        lua_pop(lua.L(), 1);
        std::vector<std::string> out;
        for (size_t at = 0, semi; (semi = text.find(';', at)) != std::string::npos; at = semi + 1)
            out.push_back(text.substr(at, semi - at));
        return out;
    }

    luahost::LuaState lua;
    GameObject* item = nullptr;
    shell::UIDragEvent* events = nullptr;
    std::vector<std::string> heard;
    std::vector<Vec2> values;
};

TEST_F(UIDragEventTest, GetAddsTheComponentOnce) {
    EXPECT_EQ(shell::UIDragEvent::Get(item), events);
    EXPECT_EQ(item->GetComponents<shell::UIDragEvent>().size(), 1u);
    EXPECT_EQ(shell::UIDragEvent::Get(nullptr), nullptr);
}

TEST_F(UIDragEventTest, DragSlotsGetTheDeltaAndPointerDownTheScreenPosition) {
    engine::Input::InjectPointerDown({300, 300});
    eng().Tick();
    for (Vec2 p : {Vec2{315, 300}, Vec2{330, 310}, Vec2{340, 330}}) {
        engine::Input::InjectPointerMove(p);
        eng().Tick();
    }
    engine::Input::InjectPointerUp({340, 330});
    eng().Tick();

    ASSERT_EQ(heard, (std::vector<std::string>{"begin", "drag", "drag", "drag", "end"}));
    // Each drag notification carries that frame's movement, not where the pointer is.
    EXPECT_EQ(values[1], (Vec2{15, 0}));
    EXPECT_EQ(values[2], (Vec2{15, 10}));
    EXPECT_EQ(values[3], (Vec2{10, 20}));
    EXPECT_EQ(values[0], values[1]) << "the drag begins on the move that passed the threshold";
    EXPECT_EQ(Downs(), (std::vector<std::string>{"300,300"}));
}

TEST_F(UIDragEventTest, ClickCallsOnClick) {
    Tap({250, 280});
    EXPECT_EQ(heard, (std::vector<std::string>{"click"}));
    EXPECT_EQ(Downs(), (std::vector<std::string>{"250,280"}));
}

TEST_F(UIDragEventTest, ClearAllListenerKeepsOnlyOnClickDownEvent) {
    lua.DoString("function Seen(e) seen = true end");
    events->OnDragBeginWithEventData = lua.GetFunction("Seen");
    events->OnDragWithEventData = lua.GetFunction("Seen");
    events->OnDragEndWithEventData = lua.GetFunction("Seen");
    events->ClearAllListener();
    EXPECT_FALSE(events->OnDragbegin || events->OnDrags || events->OnDragend || events->OnClick);
    EXPECT_FALSE(events->OnDragBeginWithEventData || events->OnDragWithEventData ||
                 events->OnDragEndWithEventData);

    Tap({300, 300});
    engine::Input::InjectPointerDown({300, 300});
    eng().Tick();
    engine::Input::InjectPointerMove({350, 300});
    eng().Tick();
    engine::Input::InjectPointerUp({350, 300});
    eng().Tick();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Downs(), (std::vector<std::string>{"300,300", "300,300"}));
    lua_getglobal(lua.L(), "seen");
    EXPECT_TRUE(lua_isnil(lua.L(), -1));
    lua_pop(lua.L(), 1);
}

}  // namespace
}  // namespace keel::testing
