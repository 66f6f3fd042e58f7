// LuaClient: creation sequence, script location, CallLuaFunc, application and scene events,
// Destroy.
#include "shell/script/lua_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/engine/scene.h"
#include "tests/shell/script/lua_client_fixture.h"

using namespace keel;
using keel::luahost::LuaValue;
using keel::shell::LuaClient;
using keel::shell::LuaConst;
using keel::testing::Scripts;

namespace {

// A main.lua whose handlers count their calls in globals (and in preferences, which outlive the
// state).
const char* const COUNTING_MAIN = R"(
    background, foreground, levels = 0, 0, {}
    function Main() mainRan = true end
    function OnApplicationBackground() background = background + 1 end
    function OnApplicationForeground() foreground = foreground + 1 end
    function OnLevelWasLoaded(level) levels[#levels + 1] = level end
    function OnApplicationQuit()
      Engine.Preferences.SetInt("quit", Engine.Preferences.GetInt("quit") + 1)
    end
)";

// Adds the usual way to start a host and a way to read back its log. The tests rely on creation
// being complete when AddClient returns: they read bInited and Lua globals straight away, without
// running a frame.
class LuaClientSuite : public keel::testing::LuaClientTest {
protected:
    // The bundles must be on disk before the client is added, because adding the component already
    // loads and runs main.lua. The returned client may have failed to start, so a test that needs
    // a running host depends on its scripts being valid.
    LuaClient* Start(const Scripts& scripts) {
        WriteScriptSet(builtIn(), scripts);
        return AddClient();
    }
    // Log lines logged since mark.
    std::vector<std::string> LinesSince(size_t mark) const {
        // mark is the value of logs.size() taken before the step under test. The result holds the
        // texts without their log types, and is empty if nothing was logged since.
        std::vector<std::string> out;
        for (size_t i = mark; i < logs.size(); ++i) out.push_back(logs[i].second);
        return out;
    }
};

TEST_F(LuaClientSuite, ScriptNamesMapToBundlesAndAssets) {
    // The bundles are written by hand here, so the naming rule is checked, not reused.
    WriteTextBundle(builtIn(), "lua", {{"main.lua.bytes", R"(
        local login = require "game/ui/Login"
        sameModule = require("game.ui.Login").title == login.title
        function Main() title = login.title end
    )"}});
    // The folders of a script name become the bundle name and the last part the asset:
    // "game/ui/Login" is Login.lua.bytes in lua_game_ui, while main.lua, having no folder, is in
    // plain "lua".
    WriteTextBundle(builtIn(), "lua_game_ui", {{"Login.lua.bytes", "return {title = 'login'}"}});
    engine::AssetBundleWriter w;
    // The manifest must list both bundles and is itself a bundle, named Android like its folder.
    w.Add("AssetBundleManifest", engine::AssetKind::Manifest,
          R"({"bundles": [{"name": "lua"}, {"name": "lua_game_ui"}]})");
    std::string error;
    ASSERT_TRUE(w.Write((builtIn() / "Android" / "Android").string(), &error)) << error;

    LuaClient* client = AddClient();
    ASSERT_TRUE(client->bInited);
    // title is set inside Main from the required module, so it shows that both bundles were read
    // and that Main ran.
    EXPECT_EQ(Global<std::string>("title"), "login");
    // require accepts dots as well as slashes between the parts of a name.
    EXPECT_TRUE(Global<bool>("sameModule"));
}

TEST_F(LuaClientSuite, WritableCopyOfABundleWinsWhateverItsAge) {
    // This set makes two bundles, "lua" for main.lua and "lua_game" for game/Util, so one can be
    // replaced without the other.
    WriteScriptSet(builtIn(), {{"main.lua", "function Main() from = 'built-in' end"},
                               {"game/Util", "return 'built-in util'"}});
    // The writable folder holds only an older copy of the "lua" bundle, no manifest.
    WriteTextBundle(writable(), "lua", {{"main.lua.bytes", R"(
        function Main() from = 'writable'; util = require 'game/Util' end)"}});
    // A year back, so the writable file is clearly older than the built-in one just written; a
    // choice by time would pick the wrong copy.
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(writable() / "Android" / "lua", old);

    LuaClient* client = AddClient();
    ASSERT_TRUE(client->bInited);
    EXPECT_EQ(Global<std::string>("from"), "writable");
    // The folder is chosen for each bundle separately: main.lua came from the writable copy, yet
    // its require still finds lua_game in the built-in folder.
    EXPECT_EQ(Global<std::string>("util"), "built-in util");
}

TEST_F(LuaClientSuite, WritableManifestListsTheBundleSet) {
    WriteScriptSet(builtIn(), {{"main.lua", "function Main() from = 'built-in' end"}});
    WriteScriptSet(writable(), {{"main.lua", "function Main() from = 'writable' end"}});
    // With the built-in manifest gone, the writable one alone can name the bundles. The built-in
    // "lua" bundle stays in place, so the writable copy must also win over it.
    std::filesystem::remove(builtIn() / "Android" / "Android");
    ASSERT_TRUE(AddClient()->bInited);
    EXPECT_EQ(Global<std::string>("from"), "writable");
}

TEST_F(LuaClientSuite, LooseFilesWhenZipIsOff) {
    std::filesystem::path folder = writable() / "Android" / "Lua";
    std::filesystem::create_directories(folder / "game" / "ui");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the client reads it.
    std::ofstream(folder / "main.lua")
        << "local l = require 'game.ui.Login' function Main() title = l end";
    std::ofstream(folder / "game" / "ui" / "Login.lua") << "return 'loose'";
    // Must be set before the client is added, since creation reads the scripts. It is static and
    // outlives this test; the fixture's constructor calls LuaConst::Reset for the next one.
    LuaConst::zip = false;
    EXPECT_EQ(LuaConst::luaResDir, folder.string());
    ASSERT_TRUE(AddClient()->bInited);
    EXPECT_EQ(Global<std::string>("title"), "loose");
}

TEST_F(LuaClientSuite, CreationRunsItsStepsInOrder) {
    // Static because the member functions of a local struct cannot use the test's automatic
    // variables. It is cleared first since a repeated run in the same process would find the old
    // entries.
    static std::vector<std::string> steps;
    steps.clear();
    // Each override notes its name and then calls the base version, so the real creation goes on
    // and a step that depends on an earlier one still works.
    struct Recording : LuaClient {
        void InitLoader() override {
            steps.push_back("InitLoader");
            LuaClient::InitLoader();
        }
        void LoadLuaFiles() override {
            steps.push_back("LoadLuaFiles");
            LuaClient::LoadLuaFiles();
        }
        void OpenLibs() override {
            steps.push_back("OpenLibs");
            LuaClient::OpenLibs();
        }
        void CallMain() override {
            steps.push_back("CallMain");
            LuaClient::CallMain();
        }
        void StartMain() override {
            steps.push_back("StartMain");
            EXPECT_TRUE(GetLooper());  // the driver runs before main.lua
            LuaClient::StartMain();
        }
        void Bind() override {
            steps.push_back("Bind");
            LuaClient::Bind();
        }
        void OnLoadFinished() override {
            steps.push_back("OnLoadFinished");
            LuaClient::OnLoadFinished();
        }
    };
    WriteScriptSet(builtIn(),
                   {{"main.lua", "print('main.lua') function Main() print('Main') end"}});
    size_t mark = logs.size();
    Recording* client = AddClient<Recording>();

    // The order is the contract here: libraries and bindings are in place before any script file
    // loads, and main.lua runs before its Main is called.
    EXPECT_EQ(steps, (std::vector<std::string>{"InitLoader", "OpenLibs", "Bind", "LoadLuaFiles",
                                               "OnLoadFinished", "StartMain", "CallMain"}));
    EXPECT_TRUE(client->bInited);
    EXPECT_EQ(LuaClient::Instance.Get(), client);
    // The looper is a component on the client's own object, so the two go away together when that
    // object is destroyed.
    EXPECT_EQ(client->GetLooper(), client->gameObject()->GetComponent<luahost::LuaLooper>());
    std::vector<std::string> lines = LinesSince(mark);
    // A missing OnLevelWasLoaded is logged; nothing else goes wrong.
    EXPECT_EQ(lines.size(), 5u);
    // Stops the test here on an empty log, because lines[0] and begin() + 1 below need at least
    // one entry.
    ASSERT_FALSE(lines.empty());
    // The line ends in a measured time, so only its start is compared; rfind from position 0
    // matches nowhere but at the beginning.
    EXPECT_EQ(lines[0].rfind("Register lua type cost time: ", 0), 0u) << lines[0];
    // The print in the body of main.lua comes first, then the lookup of the level handler, then
    // the start message and last the print inside Main.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"main.lua", "Lua function OnLevelWasLoaded not exists",
                                        "startGame ", "Main"}));
    // An empty text is found in every line, so this asks whether anything at all was logged as an
    // error.
    EXPECT_FALSE(LoggedContaining("", engine::LogType::Error));
}

TEST_F(LuaClientSuite, FailedStartLeavesHostUninitialised) {
    struct Case {
        const char* name;
        Scripts scripts;
        const char* error;
    };
    // The cases fail at successive points: the script is not found, it does not compile, it runs
    // but defines no Main, or Main itself raises.
    for (const Case& c : {
             Case{"no main.lua", {{"game/Other", "return 1"}}, "cannot open script main.lua"},
             Case{"no Main", {{"main.lua", "x = 1"}}, "Lua function Main not exists"},
             Case{"syntax error", {{"main.lua", "function ("}}, "main.lua:1:"},
             Case{"Main raises",
                  {{"main.lua", "function Main() error('no server') end"}},
                  "no server"},
         }) {
        SCOPED_TRACE(c.name);
        // Without this an error logged by an earlier case could satisfy the check of a later one.
        logs.clear();
        WriteScriptSet(builtIn(), c.scripts);
        LuaClient* client = AddClient();
        EXPECT_FALSE(client->bInited);
        // A failed host still registers itself as the instance; only its destruction clears that.
        EXPECT_EQ(LuaClient::Instance.Get(), client);
        EXPECT_TRUE(LoggedContaining(c.error, engine::LogType::Error));
        // Destroyed at once rather than at the end of the frame, so the next case starts with no
        // instance left over.
        engine::Engine::DestroyImmediate(client->gameObject());
        EXPECT_EQ(LuaClient::Instance.Get(), nullptr);
        // Rewriting the set would not remove bundles it no longer contains, such as lua_game from
        // the first case.
        std::filesystem::remove_all(builtIn() / "Android");
    }
}

TEST_F(LuaClientSuite, NoBundleSetIsLoggedAndMainLuaMissing) {
    // No bundle has been written at all. Creation does not stop at the missing manifest but goes
    // on to look for main.lua, so both errors appear.
    LuaClient* client = AddClient();
    EXPECT_FALSE(client->bInited);
    EXPECT_TRUE(LoggedContaining("Script bundle manifest not found", engine::LogType::Error));
    EXPECT_TRUE(LoggedContaining("cannot open script main.lua", engine::LogType::Error));
}

TEST_F(LuaClientSuite, CallLuaFuncOfAMissingGlobalOnlyLogs) {
    Start({{"main.lua", COUNTING_MAIN}});
    // Taken before the call and compared after it, to show that a failed lookup leaves no Lua
    // reference behind.
    int refs = LuaClient::GetMainState()->referenceCount();
    size_t mark = logs.size();
    // Arguments are passed as well, so the path that drops them unused is covered. The call must
    // return normally and not throw.
    LuaClient::CallLuaFunc("NoSuchFunction", std::vector<LuaValue>{1, "x"});
    EXPECT_EQ(LinesSince(mark), std::vector<std::string>{"Lua function NoSuchFunction not exists"});
    EXPECT_EQ(logs.back().first, engine::LogType::Warning);
    EXPECT_EQ(LuaClient::GetMainState()->referenceCount(), refs);
}

TEST_F(LuaClientSuite, ArgumentsKeepTheirPositionsAndKinds) {
    // Record counts with select('#', ...) because the length operator is not reliable on a table
    // with nil entries, and the trailing nil must be counted too.
    Start({{"main.lua", R"(
        function Main() end
        function Record(...)
          got = {n = select('#', ...)}
          for i = 1, got.n do got[i] = select(i, ...) end
          kinds = {}
          for i = 1, got.n do kinds[i] = type(got[i]) end
          kinds = table.concat(kinds, ",")
        end
    )"}});
    engine::GameObject* go = engine::GameObject::Create("Target");
    lua_State* L = LuaClient::GetMainState()->L();
    luaL_dostring(L, "return function(x) return x * 2 end");
    // The wrapper takes the function at the top of the stack and must keep its own reference,
    // since the stack slot is popped on the next line and the function is called much later.
    auto fn = std::make_shared<luahost::LuaFunction>(L, -1);
    lua_pop(L, 1);
    // Nil stands at the first, sixth and last positions. If one were dropped, the later kinds
    // would shift or the count would fall short of ten.
    LuaClient::CallLuaFunc("Record",
                           std::vector<LuaValue>{LuaValue(), true, 3, 2.5f, "text", LuaValue(), go,
                                                 std::vector<int>{4, 5}, fn, LuaValue()});
    EXPECT_EQ(Global<std::string>("kinds"),
              "nil,boolean,number,number,string,nil,userdata,table,function,nil");
    // Seven results are left on the stack, so index -7 is the first, got.n, and -1 the last,
    // got[9](21), which doubles 21 to 42.
    luaL_dostring(L, R"(return got.n, got[3], got[4], got[5], got[7].name, got[8][2], got[9](21))");
    EXPECT_EQ(lua_tonumber(L, -7), 10);
    EXPECT_EQ(lua_tonumber(L, -6), 3);
    EXPECT_EQ(lua_tonumber(L, -5), 2.5);
    EXPECT_STREQ(lua_tostring(L, -4), "text");
    EXPECT_STREQ(lua_tostring(L, -3), "Target");
    // The vector {4, 5} arrives as a Lua table counted from 1, so entry 2 is 5.
    EXPECT_EQ(lua_tonumber(L, -2), 5);
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    lua_settop(L, 0);
}

TEST_F(LuaClientSuite, CallLuaFuncFollowsADottedName) {
    Start({{"main.lua", R"(
        function Main() end
        UIManager = {panels = {}}
        function UIManager.panels.Open(name) opened = name end
    )"}});
    lua_State* L = LuaClient::GetMainState()->L();
    LuaClient::CallLuaFunc("UIManager.panels.Open", std::vector<LuaValue>{"Bag"});
    EXPECT_EQ(Global<std::string>("opened"), "Bag");
    // Three ways to miss: the last part is absent, a middle part is absent, or the name leads to a
    // table and not a function. Each gives one log line with the full name and no error.
    for (const char* missing : {"UIManager.panels.Close", "UIManager.nothing.Open", "UIManager.panels"}) {
        size_t mark = logs.size();
        LuaClient::CallLuaFunc(missing);
        EXPECT_EQ(LinesSince(mark), std::vector<std::string>{std::string("Lua function ") + missing + " not exists"});
    }
    // The walk through the nested tables must leave the stack as it found it, on the found path
    // and on the missing ones.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaClientSuite, LuaErrorReachesTheCallerAndTheHostGoesOn) {
    // inner is called as a plain statement and not as a tail call, so its frame is still there to
    // be named in the traceback.
    Start({{"main.lua", R"(
        function Main() end
        local function inner() error("bad message") end
        function Fail() inner() end
        function Ok(v) ok = v end
    )"}});
    int refs = LuaClient::GetMainState()->referenceCount();
    try {
        LuaClient::CallLuaFunc("Fail");
        // Reached only if CallLuaFunc returns normally; the error has to leave it as a C++
        // exception.
        ADD_FAILURE() << "no error";
    } catch (const luahost::LuaError& e) {
        EXPECT_NE(e.message().find("bad message"), std::string::npos) << e.message();
        EXPECT_NE(e.traceback().find("inner"), std::string::npos) << e.traceback();
    }
    // The function looked up for the call must be released even when the call ends in an
    // exception.
    EXPECT_EQ(LuaClient::GetMainState()->referenceCount(), refs);
    LuaClient::CallLuaFunc("Ok", std::vector<LuaValue>{7});
    EXPECT_EQ(Global<int>("ok"), 7);
}

TEST_F(LuaClientSuite, PauseAndFocusBeforeInitOnlyLog) {
    // Setting Main to nil makes the start fail while the handlers and their counters stay defined,
    // so a forwarded event would show up in background.
    Start({{"main.lua", std::string(COUNTING_MAIN) + "Main = nil"}});
    LuaClient* client = LuaClient::Instance.Get();
    ASSERT_FALSE(client->bInited);
    size_t mark = logs.size();
    eng().SetPaused(true);
    eng().SetFocused(false);
    EXPECT_EQ(LinesSince(mark),
              (std::vector<std::string>{"OnApplicationPause True", "OnApplicationFocus False"}));
    EXPECT_EQ(Global<int>("background"), 0);
}

TEST_F(LuaClientSuite, PauseAndFocusAreForwarded) {
    Start({{"main.lua", COUNTING_MAIN}});
    struct Step {
        bool pause;  // else focus
        bool flag;
        const char* line;
        // Totals since the start, not changes made by this step.
        int background, foreground;
    };
    // Pausing and losing focus each count as going to the background, so it reaches 2. Ending the
    // pause calls neither handler; only regained focus counts as coming to the foreground.
    for (const Step& s : {Step{true, true, "OnApplicationPause True", 1, 0},
                          Step{false, false, "OnApplicationFocus False", 2, 0},
                          Step{true, false, "OnApplicationPause False", 2, 0},
                          Step{false, true, "OnApplicationFocus True", 2, 1}}) {
        SCOPED_TRACE(s.line);
        size_t mark = logs.size();
        s.pause ? eng().SetPaused(s.flag) : eng().SetFocused(s.flag);
        // The whole list is compared, so each event must log exactly one line.
        EXPECT_EQ(LinesSince(mark), std::vector<std::string>{s.line});
        EXPECT_EQ(Global<int>("background"), s.background);
        EXPECT_EQ(Global<int>("foreground"), s.foreground);
    }
}

TEST_F(LuaClientSuite, ErrorInAnEventHandlerLosesOnlyThatEvent) {
    Start({{"main.lua", R"(
        foreground = 0
        function Main() end
        function OnApplicationBackground() error("background failed") end
        function OnApplicationForeground() foreground = foreground + 1 end
    )"}});
    int refs = LuaClient::GetMainState()->referenceCount();
    eng().SetPaused(true);
    // The error comes from an engine event with no script caller to catch it, so it ends up in the
    // log as an exception.
    EXPECT_TRUE(LoggedContaining("background failed", engine::LogType::Exception));
    eng().SetFocused(true);
    // The host still forwards the next event after the failed one.
    EXPECT_EQ(Global<int>("foreground"), 1);
    EXPECT_EQ(LuaClient::GetMainState()->referenceCount(), refs);
    // The failed handler must leave neither a reference nor its error message on the stack.
    EXPECT_EQ(lua_gettop(LuaClient::GetMainState()->L()), 0);
}

TEST_F(LuaClientSuite, SceneLoadsCallOnLevelWasLoadedWithTheBuildIndex) {
    // Indices 3 and 5 differ from the order of loading, so the result shows that the build index
    // is passed and not a running count.
    engine::SceneManager::RegisterScene(3, "Battle", [](engine::Scene&) {});
    engine::SceneManager::RegisterScene(5, "Town", [](engine::Scene&) {});
    Start({{"main.lua", COUNTING_MAIN}});
    engine::SceneManager::LoadScene(3);
    // A frame runs after each request so that the first load is through before the second is asked
    // for.
    eng().Tick();
    engine::SceneManager::LoadScene(5);
    eng().Tick();
    lua_State* L = LuaClient::GetMainState()->L();
    luaL_dostring(L, "return table.concat(levels, ',')");
    // One call for each load. The host lives through both because AddClient keeps its object
    // across scenes.
    EXPECT_STREQ(lua_tostring(L, -1), "3,5");
    lua_settop(L, 0);
}

TEST_F(LuaClientSuite, DestroyCallsQuitAndReleasesOnce) {
    LuaClient* client = Start({{"main.lua", COUNTING_MAIN}});
    // Destroy clears the client's own pointer, so a second one is held here to see that the
    // function was really disposed of.
    std::shared_ptr<luahost::LuaFunction> levelLoaded = client->levelLoaded;
    ASSERT_TRUE(luahost::IsLive(levelLoaded));
    // A handle, unlike a raw pointer, can be tested after the component is gone; it then converts
    // to false.
    engine::Handle<luahost::LuaLooper> looper = client->GetLooper();

    client->Destroy();
    EXPECT_EQ(engine::Preferences::GetInt("quit"), 1);
    EXPECT_TRUE(levelLoaded->IsDisposed());
    EXPECT_EQ(client->levelLoaded, nullptr);
    EXPECT_FALSE(client->bInited);
    EXPECT_EQ(LuaClient::Instance.Get(), nullptr);
    EXPECT_EQ(LuaClient::GetMainState(), nullptr);
    // The looper is checked only after a frame, while the state and the instance must be gone as
    // soon as Destroy returns.
    eng().Tick();
    EXPECT_FALSE(looper);

    // A second run, the component's destruction and the application's quit do nothing more.
    client->Destroy();
    // Shutdown would run the quit handling again; the count staying at 1 shows that the released
    // client ignores it.
    eng().Shutdown();
    EXPECT_EQ(engine::Preferences::GetInt("quit"), 1);
}

TEST_F(LuaClientSuite, ApplicationQuitLogsAndDestroysOnce) {
    Start({{"main.lua", COUNTING_MAIN}});
    // Here nobody calls Destroy first: the engine's shutdown alone must log the quit, call the Lua
    // handler once and clear the instance.
    eng().Shutdown();
    EXPECT_TRUE(Logged("OnApplicationQuit "));
    EXPECT_EQ(engine::Preferences::GetInt("quit"), 1);
    EXPECT_EQ(LuaClient::Instance.Get(), nullptr);
}

TEST_F(LuaClientSuite, DestroyStopsAnAttachedProfiler) {
    LuaClient* client = Start({{"main.lua", "function Main() Profiler.Start() end"}});
    luahost::LuaState* state = LuaClient::GetMainState();
    ASSERT_TRUE(state->profiler().running());
    // Main started the profiler, but the client knows of it only through this table, which the
    // test attaches by hand.
    client->profiler = state->GetTable("Profiler");
    // Kept so that disposal can still be checked once the client has let go of its table.
    std::shared_ptr<luahost::LuaTable> profiler = client->profiler;
    client->Destroy();
    EXPECT_TRUE(profiler->IsDisposed());
    EXPECT_FALSE(LoggedContaining("", engine::LogType::Error));
}

TEST_F(LuaClientSuite, ScriptsCannotDestroyTheirHostAtOnceButCanAtTheEndOfTheFrame) {
    // The host's object, a parent of it and the host component itself would all close the state
    // under the running script; Destroy defers that to the end of the frame.
    LuaClient* client = Start({{"main.lua", R"(
        local function refused(target)
          local ok, err = pcall(Engine.Object.DestroyImmediate, target)
          return not ok and err:find("hosts the running scripts", 1, true) ~= nil
        end
        function Main()
          coroutine.start(function()
            local go = Engine.GameObject.Find("ClientProxy")
            local parent = Engine.GameObject.New("Parent")
            go.transform:SetParent(parent.transform)
            hostRefused, parentRefused = refused(go), refused(parent)
            local other = Engine.GameObject.New("Other")
            Engine.Object.DestroyImmediate(other)
            otherGone = IsNull(other)
            coroutine.step()
            Engine.Object.Destroy(parent)
            Engine.Preferences.SetInt("afterDestroy", 1)
          end)
        end
    )"}});
    // Main ran the routine up to its first wait.
    luahost::LuaState* state = LuaClient::GetMainState();
    // The refused attempts must have left the state open. The find in the script is a plain text
    // search, so its message is not read as a pattern.
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(Global<bool>("hostRefused"));
    EXPECT_TRUE(Global<bool>("parentRefused"));
    // An unrelated object is destroyed at once, so the refusal covers just what would take the
    // host down.
    EXPECT_TRUE(Global<bool>("otherGone"));
    EXPECT_TRUE(state->WouldDestroyOwner(client));
    // The looper sits on the same object, but destroying that component alone does not close the
    // state.
    EXPECT_FALSE(state->WouldDestroyOwner(client->GetLooper()));
    // The routine has to resume after its step, call Destroy and reach the end of that frame,
    // hence more than one frame.
    eng().RunFrames(3);
    EXPECT_EQ(LuaClient::GetMainState(), nullptr);
    // Written after Destroy in the same routine, so the script ran on under a live state before
    // the host went away.
    EXPECT_EQ(engine::Preferences::GetInt("afterDestroy"), 1);
    EXPECT_EQ(engine::GameObject::Find("ClientProxy"), nullptr);
}

TEST_F(LuaClientSuite, ScriptRoutinesAndFrameEventsRunOnTheHost) {
    LuaClient* client = Start({{"main.lua", R"(
        frames = 0
        function Main()
          UpdateBeat:Add(function() frames = frames + 1 end)
          coroutine.start(function() coroutine.wait(0.1) waited = Engine.Time.frameCount end)
        end
    )"}});
    eng().RunFrames(10);
    // UpdateBeat fires once a frame from the first frame on.
    EXPECT_EQ(Global<int>("frames"), 10);
    // At 0.02 s a frame the wait of 0.1 s takes five frames, so the routine cannot resume before
    // frame 5.
    EXPECT_GE(Global<int>("waited"), 5);
    // Routines end with the host's state.
    client->Destroy();
    eng().Tick();
    // Any routine left in the scheduler would be resumed on a closed Lua state.
    EXPECT_EQ(eng().scheduler().ActiveCount(), 0u);
}

}  // namespace
