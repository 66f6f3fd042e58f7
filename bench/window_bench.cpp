// Windows of 200 objects opened and closed, measured in the same run:
//   a window through UIManager.CreateWindow (template copy, layer, UILuaBehaviour, its "Start",
//   "OnShow", "OnClose" and "OnDestroy" reaching Lua) and destroyed again
//   a pooled window: the object manager's parked copy shown in a layer and parked again (its
//   UILuaBehaviour stays and reports "OnShow"/"OnClose")
//   against instantiating the same template into the same layer and destroying it, no window
//   machinery.
// Every cycle ticks the same three frames. Each row also reports its heap allocations per cycle
// in steady state (keel_counting_new counts operator new).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/comparison.h"
#include "platform/engine/application.h"
#include "platform/engine/asset_bundle_writer.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object_template.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_layout.h"
#include "platform/uikit/image.h"
#include "platform/uikit/uikit_components.h"
#include "shell/assets/asset_manager.h"
#include "shell/boot/boot_scene.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/asset_bundle_manager.h"
#include "shell/resource/crc32.h"
#include "shell/resource/object_manager.h"
#include "shell/resource/resource_manager.h"
#include "shell/script/lua_client.h"
#include "shell/script/lua_const.h"
#include "shell/script/ui_lua_behaviour.h"
#include "shell/script/ui_manager.h"
#include "tests/support/counting_new.h"

namespace {

using namespace keel;
using engine::GameObject;

constexpr int OBJECTS = 200;
constexpr const char* NAME = "Bench";
const std::string PATH = std::string(shell::UIManager::WINDOW_FOLDER) + NAME + ".prefab";

// A rect root with 199 children, each with an image.
std::string WindowLayout() {
    GameObject* root = GameObject::Create(NAME, GameObject::TransformKind::Rect);
    for (int i = 1; i < OBJECTS; ++i) {
        GameObject* go = GameObject::Create("item" + std::to_string(i), GameObject::TransformKind::Rect);
        go->transform()->SetParent(root->transform(), false);
        go->AddComponent<uikit::Image>();
    }
    std::string layout = engine::DumpHierarchy(*root, engine::Save).dump();
    engine::Engine::DestroyImmediate(root);
    return layout;
}

// An engine, the window template in a configured bundle, the UI root and a script host whose
// uiFuncCall counts the events.
class World {
public:
    World() {
        std::string pattern = (std::filesystem::temp_directory_path() / "keel_winbench_XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(m_dir / "data");
        std::filesystem::create_directories(m_dir / "lua");
        engine::Application::SetWritableFolder(m_dir.string());
        engine::Application::SetPackageFolder(m_dir.string());
        engine::Log::SetStderr(false);
        uikit::RegisterUikitComponents();
        std::ofstream(m_dir / "lua" / "main.lua")
            << "events = 0\nfunction uiFuncCall(e, w) events = events + 1 end\nfunction Main() end\n";
        shell::LuaConst::Reset();
        shell::LuaConst::zip = false;
        shell::LuaConst::luaResDir = (m_dir / "lua").string();

        engine::AssetBundleWriter ui;
        ui.Add(PATH, engine::AssetKind::Template, WindowLayout());
        shell::ABBase entry;
        entry.Path = PATH;
        entry.Crc = shell::Crc32::GetCrc32(PATH);
        entry.ABName = "ui";
        entry.AssetName = PATH;
        entry.ABDependce.emplace();
        shell::AssetBundleConfig config;
        config.ABList.emplace();
        config.ABList->push_back(entry);
        const std::vector<uint8_t> stream = config.ToNrbf().value();
        engine::AssetBundleWriter configBundle;
        configBundle.Add("assetbundleconfig", engine::AssetKind::Text,
                         std::string(stream.begin(), stream.end()));
        std::string error;
        if (!ui.Write((m_dir / "data" / "ui").string(), &error) ||
            !configBundle.Write((m_dir / "data" / "assetbundleconfig").string(), &error) ||
            !shell::AssetBundleManager::Instance().LoadAssetBundleConfig()) {
            std::fprintf(stderr, "setting up the bench failed: %s\n", error.c_str());
            std::exit(1);
        }
        GameObject* recycle = GameObject::Create("RecyclePoolTrs");
        shell::ObjectManager::Instance().Init(recycle->transform(), nullptr);
        shell::AssetManager::instance()->configStr = {{"outLog", false}};
        shell::BuildUiRoot();
        GameObject::Create("ClientProxy")->AddComponent<shell::LuaClient>();
        if (!shell::LuaClient::GetMainState()) {
            std::fprintf(stderr, "the script host did not start\n");
            std::exit(1);
        }
        layer = shell::UIManager::instance()->layers[0].Get();
        tpl = shell::ResourceManager::Instance().LoadResource<engine::GameObjectTemplate>(PATH);
    }
    ~World() {
        m_engine.Shutdown();
        std::filesystem::remove_all(m_dir);
    }
    void Frames(int n) { m_engine.RunFrames(n); }

    engine::Transform* layer = nullptr;
    const engine::GameObjectTemplate* tpl = nullptr;

private:
    engine::Engine m_engine{std::make_unique<engine::ManualClock>(1.0 / 60)};
    std::filesystem::path m_dir;
};

World& TheWorld() {
    static World world;
    return world;
}

// Runs cycle() a few times to reach steady state, then times it and counts its allocations.
template <class Cycle>
void Cycles(benchmark::State& state, Cycle cycle) {
    for (int i = 0; i < 5; ++i) cycle();
    const long before = testsupport::AllocationCount();
    for (auto _ : state) cycle();
    state.counters["allocs/cycle"] = static_cast<double>(testsupport::AllocationCount() - before) /
                                     static_cast<double>(state.iterations());
}

void BM_WindowOpenClose(benchmark::State& state) {
    World& w = TheWorld();
    Cycles(state, [&] {
        shell::UIManager::instance()->CreateWindow(NAME);
        w.Frames(2);  // the copy, then its start event
        engine::Engine::Destroy(w.layer->GetChild(0)->gameObject());
        w.Frames(1);
    });
}
BENCHMARK(BM_WindowOpenClose)->Unit(benchmark::kMicrosecond);

void BM_PooledWindowShowPark(benchmark::State& state) {
    World& w = TheWorld();
    shell::ObjectManager& om = shell::ObjectManager::Instance();
    Cycles(state, [&] {
        GameObject* window = om.InstantiateObject(PATH);
        shell::UIManager::instance()->AddPerfabToLayer(window, 0);
        window->SetActive(true);
        if (!window->GetComponent<shell::UILuaBehaviour>()) window->AddComponent<shell::UILuaBehaviour>();
        w.Frames(2);
        om.ReleaseObject(window);
        w.Frames(1);
    });
}
BENCHMARK(BM_PooledWindowShowPark)->Unit(benchmark::kMicrosecond);

void BM_PlainInstantiateDestroy(benchmark::State& state) {
    World& w = TheWorld();
    Cycles(state, [&] {
        GameObject* copy = engine::Instantiate(*w.tpl, w.layer, false);
        w.Frames(2);
        engine::Engine::Destroy(copy);
        w.Frames(1);
    });
}
BENCHMARK(BM_PlainInstantiateDestroy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(
        argc, argv,
        {
            {"window of 200 objects opened and closed through UIManager vs instantiate + destroy",
             "BM_WindowOpenClose", "BM_PlainInstantiateDestroy", 1.5},
            {"pooled window of 200 objects shown and parked vs instantiate + destroy",
             "BM_PooledWindowShowPark", "BM_PlainInstantiateDestroy", 1.0},
        });
}
