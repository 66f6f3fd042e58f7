// The resource framework against the plain operations it wraps, measured in the same run:
//   LoadResource of a cached asset           vs a bare hash-map lookup of the same key
//   release by object among 10,000 entries   vs release by path (and the linear scan an index
//   avoids)
//   decoding a 100,000-entry configuration   vs reading its bytes from disk, and vs copying the
//                                            decoded value (the allocations any decoder makes);
//                                            reading its records alone vs the whole decode
//   heap allocations per load/release cycle of a cached asset and per instantiate/release cycle of a
//   pooled object (keel_counting_new replaces the global operator new to count them; 0 is the
//   goal).
// The ratios follow the usual table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/comparison.h"
#include "platform/engine/application.h"
#include "platform/engine/asset_bundle_writer.h"
#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_layout.h"
#include "platform/formats/nrbf.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/asset_bundle_manager.h"
#include "shell/resource/crc32.h"
#include "shell/resource/object_manager.h"
#include "shell/resource/offline_data.h"
#include "shell/resource/resource_manager.h"
#include "tests/support/counting_new.h"

namespace {

using namespace keel;
using shell::Crc32;
using shell::ResourceManager;

constexpr int CACHED_ENTRIES = 10000;
constexpr int CONFIG_ENTRIES = 100000;
const std::string HERO = "Assets/Res/prefabs/hero.prefab";

std::string TextPath(int i) { return "Assets/Res/text/t" + std::to_string(i) + ".txt"; }

std::vector<uint8_t> ConfigStream(const std::vector<shell::ABBase>& entries) {
    shell::AssetBundleConfig config;
    config.ABList.emplace();
    for (const auto& e : entries) config.ABList->push_back(e);
    return config.ToNrbf().value();
}

shell::ABBase Entry(const std::string& path, const std::string& bundle, std::vector<std::string> deps = {}) {
    shell::ABBase e;
    e.Path = path;
    e.Crc = Crc32::GetCrc32(path);
    e.ABName = bundle;
    e.AssetName = path;
    e.ABDependce.emplace();
    for (auto& d : deps) e.ABDependce->push_back(std::move(d));
    return e;
}

// An engine, a writable folder with 10,000 text assets and a pooled template, all configured,
// and the 10,000 assets loaded (held once each).
class World {
public:
    World() {
        std::string pattern = (std::filesystem::temp_directory_path() / "keel_resbench_XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(m_dir / "data");
        engine::Application::SetWritableFolder(m_dir.string());
        engine::Log::SetStderr(false);
        shell::ObjectManager::Instance();

        std::vector<shell::ABBase> entries;
        engine::AssetBundleWriter texts;
        for (int i = 0; i < CACHED_ENTRIES; ++i) {
            texts.Add(TextPath(i), engine::AssetKind::Text, "text " + std::to_string(i));
            entries.push_back(Entry(TextPath(i), "texts"));
        }
        engine::AssetBundleWriter prefabs;
        prefabs.Add(HERO, engine::AssetKind::Template, HeroLayout());
        entries.push_back(Entry(HERO, "prefabs", {"texts"}));
        engine::AssetBundleWriter config;
        const std::vector<uint8_t> stream = ConfigStream(entries);
        config.Add("assetbundleconfig", engine::AssetKind::Text, std::string(stream.begin(), stream.end()));
        std::string error;
        if (!texts.Write(DataPath("texts"), &error) || !prefabs.Write(DataPath("prefabs"), &error) ||
            !config.Write(DataPath("assetbundleconfig"), &error) ||
            !shell::AssetBundleManager::Instance().LoadAssetBundleConfig()) {
            std::fprintf(stderr, "setting up the bench failed: %s\n", error.c_str());
            std::exit(1);
        }
        engine::GameObject* host = engine::GameObject::Create("RFramework");
        engine::GameObject* recycle = engine::GameObject::Create("RecyclePoolTrs");
        recycle->transform()->SetParent(host->transform(), false);
        shell::ObjectManager::Instance().Init(recycle->transform(), nullptr);
        for (int i = 0; i < CACHED_ENTRIES; ++i) {
            paths.push_back(TextPath(i));
            crcs.push_back(Crc32::GetCrc32(paths.back()));
            objects.push_back(ResourceManager::Instance().LoadResource<engine::TextAsset>(paths.back()));
        }
    }
    ~World() {
        m_engine.Shutdown();
        std::filesystem::remove_all(m_dir);
    }

    std::string DataPath(const std::string& name) const { return (m_dir / "data" / name).string(); }

    std::vector<std::string> paths;
    std::vector<uint32_t> crcs;
    std::vector<engine::TextAsset*> objects;

private:
    // A root with two children and the offline data that restores them.
    static std::string HeroLayout() {
        engine::GameObject* hero = engine::GameObject::Create("Hero");
        for (const char* name : {"Arm", "Leg"})
            engine::GameObject::Create(name)->transform()->SetParent(hero->transform(), false);
        hero->AddComponent<shell::OfflineData>()->BindData();
        std::string layout = engine::DumpHierarchy(*hero, engine::Save).dump();
        engine::Engine::DestroyImmediate(hero);
        return layout;
    }

    engine::Engine m_engine{std::make_unique<engine::ManualClock>()};
    std::filesystem::path m_dir;
};

World& TheWorld() {
    static World world;
    return world;
}

void LoadResourceCached(benchmark::State& state) {
    World& w = TheWorld();
    ResourceManager& rm = ResourceManager::Instance();
    const std::string& path = w.paths[CACHED_ENTRIES / 2];
    for (auto _ : state) benchmark::DoNotOptimize(rm.LoadResource<engine::TextAsset>(path));
    rm.DecreaseResoucerRef(Crc32::GetCrc32(path), static_cast<int>(state.iterations()));
}

void BareHashMapLookup(benchmark::State& state) {
    World& w = TheWorld();
    const std::unordered_map<uint32_t, shell::ResouceItem*> map = ResourceManager::Instance().assetDic();
    const uint32_t key = Crc32::GetCrc32(w.paths[CACHED_ENTRIES / 2]);
    for (auto _ : state) benchmark::DoNotOptimize(map.find(key)->second);
}

void Crc32AndHashMapLookup(benchmark::State& state) {
    World& w = TheWorld();
    const std::unordered_map<uint32_t, shell::ResouceItem*> map = ResourceManager::Instance().assetDic();
    const std::string& path = w.paths[CACHED_ENTRIES / 2];
    for (auto _ : state) benchmark::DoNotOptimize(map.find(Crc32::GetCrc32(path))->second);
}

// Each round gives back the hold that IncreaseResouceRef took, walking over all 10,000 entries
// (each stays held once, so neither form touches the unreferenced list).
template <class Release>
void ReleaseAmongTenThousand(benchmark::State& state, Release release) {
    World& w = TheWorld();
    ResourceManager& rm = ResourceManager::Instance();
    int i = 0;
    for (auto _ : state) {
        rm.IncreaseResouceRef(w.crcs[i]);
        benchmark::DoNotOptimize(release(w, i));
        i = i + 1 == CACHED_ENTRIES ? 0 : i + 1;
    }
}

void ReleaseByObject(benchmark::State& state) {
    ReleaseAmongTenThousand(state, [](World& w, int i) { return ResourceManager::Instance().ReleaseResouce(w.objects[i]); });
}

void ReleaseByPath(benchmark::State& state) {
    ReleaseAmongTenThousand(state, [](World& w, int i) { return ResourceManager::Instance().ReleaseResouce(w.paths[i]); });
}

// What finding the entry by a scan of the cache costs, which the index replaces.
void FindByObjectScan(benchmark::State& state) {
    World& w = TheWorld();
    const auto& dic = ResourceManager::Instance().assetDic();
    int i = 0;
    for (auto _ : state) {
        const int32_t id = w.objects[i]->GetInstanceID();
        shell::ResouceItem* found = nullptr;
        for (const auto& [crc, item] : dic)
            if (item->m_Guid == id) found = item;
        benchmark::DoNotOptimize(found);
        i = i + 1 == CACHED_ENTRIES ? 0 : i + 1;
    }
}

struct ConfigFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

const ConfigFile& TheConfigFile() {
    static ConfigFile file = [] {
        std::vector<shell::ABBase> entries;
        entries.reserve(CONFIG_ENTRIES);
        for (int i = 0; i < CONFIG_ENTRIES; ++i)
            entries.push_back(Entry("Assets/Res/prefabs/ui/Window" + std::to_string(i) + ".prefab",
                                    "ui_window" + std::to_string(i % 200), {"common", "fonts"}));
        ConfigFile f{TheWorld().DataPath("big_config.bytes"), ConfigStream(entries)};
        std::ofstream(f.path, std::ios::binary).write(reinterpret_cast<const char*>(f.bytes.data()),
                                                       static_cast<std::streamsize>(f.bytes.size()));
        return f;
    }();
    return file;
}

void DecodeConfiguration(benchmark::State& state) {
    const ConfigFile& f = TheConfigFile();
    for (auto _ : state) {
        auto config = shell::AssetBundleConfig::FromNrbf(f.bytes);
        if (!config.ok() || config->ABList->size() != CONFIG_ENTRIES) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(config);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// The first half of decoding: the stream's records read into flat arrays, not yet typed.
void ReadConfigurationRecords(benchmark::State& state) {
    const ConfigFile& f = TheConfigFile();
    for (auto _ : state) {
        auto records = formats::nrbf::ReadFlat(f.bytes);
        if (!records.ok()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// What the decoded value alone costs to make and free: a copy of it (every string and list
// allocated and copied), the floor under any decoder that returns this type.
void CopyDecodedConfiguration(benchmark::State& state) {
    const ConfigFile& f = TheConfigFile();
    const shell::AssetBundleConfig decoded = shell::AssetBundleConfig::FromNrbf(f.bytes).value();
    for (auto _ : state) {
        shell::AssetBundleConfig copy = decoded;
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

void ReadConfigurationBytes(benchmark::State& state) {
    const ConfigFile& f = TheConfigFile();
    for (auto _ : state) {
        std::ifstream in(f.path, std::ios::binary);
        std::vector<uint8_t> bytes(f.bytes.size());
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// Allocations per cycle once warmed up, reported as a counter.
template <class Cycle>
void CountAllocations(benchmark::State& state, Cycle cycle) {
    for (int i = 0; i < 1000; ++i) cycle();
    const long before = keel::testsupport::AllocationCount();
    for (auto _ : state) cycle();
    state.counters["allocs_per_cycle"] =
        static_cast<double>(keel::testsupport::AllocationCount() - before) /
        static_cast<double>(state.iterations());
}

void AllocsLoadReleaseCached(benchmark::State& state) {
    World& w = TheWorld();
    ResourceManager& rm = ResourceManager::Instance();
    const std::string& path = w.paths[7];
    // Parked once (this function runs several times): each cycle takes it from zero and parks it again.
    static const bool parked = rm.ReleaseResouce(path);
    if (!parked) state.SkipWithError("not cached");
    CountAllocations(state, [&] {
        engine::TextAsset* t = rm.LoadResource<engine::TextAsset>(path);
        rm.ReleaseResouce(t);
    });
}

void AllocsInstantiateReleasePooled(benchmark::State& state) {
    TheWorld();
    shell::ObjectManager& om = shell::ObjectManager::Instance();
    om.PreloadGameObject(HERO, 1, false);
    CountAllocations(state, [&] { om.ReleaseObject(om.InstantiateObject(HERO)); });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("LoadResourceCached", LoadResourceCached);
    benchmark::RegisterBenchmark("BareHashMapLookup", BareHashMapLookup);
    benchmark::RegisterBenchmark("Crc32AndHashMapLookup", Crc32AndHashMapLookup);
    benchmark::RegisterBenchmark("ReleaseByObject", ReleaseByObject);
    benchmark::RegisterBenchmark("ReleaseByPath", ReleaseByPath);
    benchmark::RegisterBenchmark("FindByObjectScan", FindByObjectScan);
    benchmark::RegisterBenchmark("DecodeConfiguration", DecodeConfiguration)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadConfigurationRecords", ReadConfigurationRecords)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CopyDecodedConfiguration", CopyDecodedConfiguration)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadConfigurationBytes", ReadConfigurationBytes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AllocsLoadReleaseCached", AllocsLoadReleaseCached);
    benchmark::RegisterBenchmark("AllocsInstantiateReleasePooled", AllocsInstantiateReleasePooled);
    const int rc = keel::bench::RunAndCompare(
        argc, argv,
        {{"LoadResource cached vs bare hash-map lookup", "LoadResourceCached", "BareHashMapLookup"},
         {"LoadResource cached vs CRC-32 + hash-map lookup", "LoadResourceCached",
          "Crc32AndHashMapLookup"},
         {"release by object vs release by path (10,000 entries)", "ReleaseByObject",
          "ReleaseByPath"},
         {"scan for an object vs release by object (10,000 entries)", "FindByObjectScan",
          "ReleaseByObject"},
         {"decode 100,000-entry configuration vs read its bytes", "DecodeConfiguration",
          "ReadConfigurationBytes", 0, 500},
         {"decode 100,000-entry configuration vs copy the decoded value", "DecodeConfiguration",
          "CopyDecodedConfiguration"},
         {"  of which reading the records: that alone vs the whole decode", "ReadConfigurationRecords",
          "DecodeConfiguration"}});
    std::printf("  configuration stream: %zu bytes\n", TheConfigFile().bytes.size());
    return rc;
}
