#pragma once
// Test fixture for the resource framework: an engine, a temporary writable folder with real
// bundle files under "data/", the "assetbundleconfig" bundle written from a list of resources,
// and fresh framework singletons for every test.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/asset_bundle_writer.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/asset_bundle_manager.h"
#include "shell/resource/crc32.h"
#include "shell/resource/object_manager.h"
#include "shell/resource/r_framework.h"
#include "shell/resource/resource_manager.h"
#include "tests/platform/engine/bundle_fixture.h"

namespace keel::testing {

// One configured resource: its path, holding bundle, asset name (the path when empty) and
// dependency bundles.
struct ConfiguredRes {
    std::string path;
    std::string bundle;
    std::vector<std::string> deps = {};
    std::string assetName = "";
};

class ResourceTest : public BundleTest {
protected:
    ResourceTest() {
        // Singletons outlive tests: start every test with new ones (the registry last, since the
        // others hold its pools).
        shell::ResourceManager::DestroyInstance();
        shell::AssetBundleManager::DestroyInstance();
        shell::ObjectManager::DestroyInstance();
        m_writable = PathOf("writable");
        std::filesystem::create_directories(m_writable + "/data");
        engine::Application::SetWritableFolder(m_writable);
    }

    std::string DataPath(const std::string& name) const { return m_writable + "/data/" + name; }

    // Writes bundle file `name` under data/.
    void WriteDataBundle(const std::string& name, const engine::AssetBundleWriter& w) {
        std::string error;
        ASSERT_TRUE(w.Write(DataPath(name), &error)) << error;
    }

    // The configuration stream for these resources (keys from their paths unless given).
    static std::vector<uint8_t> ConfigBytes(const std::vector<shell::ABBase>& entries) {
        shell::AssetBundleConfig config;
        config.ABList.emplace();
        for (const auto& e : entries) config.ABList->push_back(e);
        auto bytes = config.ToNrbf();
        EXPECT_TRUE(bytes.ok()) << bytes.status().message();
        return bytes.ok() ? bytes.value() : std::vector<uint8_t>{};
    }

    static shell::ABBase Entry(const ConfiguredRes& r) {
        shell::ABBase e;
        e.Path = r.path;
        e.Crc = shell::Crc32::GetCrc32(r.path);
        e.ABName = r.bundle;
        e.AssetName = r.assetName.empty() ? r.path : r.assetName;
        e.ABDependce.emplace();
        for (const auto& d : r.deps) e.ABDependce->push_back(d);
        return e;
    }

    void WriteConfigBundle(const std::vector<uint8_t>& stream) {
        engine::AssetBundleWriter w;
        w.Add("assetbundleconfig", engine::AssetKind::Text, std::string(stream.begin(), stream.end()));
        WriteDataBundle("assetbundleconfig", w);
    }

    // Writes the configuration bundle for `resources`.
    void WriteConfig(const std::vector<ConfiguredRes>& resources) {
        std::vector<shell::ABBase> entries;
        for (const auto& r : resources) entries.push_back(Entry(r));
        WriteConfigBundle(ConfigBytes(entries));
    }
    // Writes the configuration bundle for `resources` and reads it.
    void Configure(const std::vector<ConfiguredRes>& resources) {
        WriteConfig(resources);
        ASSERT_TRUE(shell::AssetBundleManager::Instance().LoadAssetBundleConfig());
    }

    // The boot scene's framework host with its two children, not brought up yet.
    shell::RFramework* AddFramework() {
        engine::GameObject* host = engine::GameObject::Create("RFramework");
        engine::GameObject::Create("RecyclePoolTrs")->transform()->SetParent(host->transform(), false);
        engine::GameObject::Create("SceneTrs")->transform()->SetParent(host->transform(), false);
        return host->AddComponent<shell::RFramework>();
    }
    // The framework host brought up as at start-up: the configuration is read, the loading
    // routine starts and the object manager gets its parents.
    shell::RFramework* StartFramework() {
        shell::RFramework* framework = AddFramework();
        framework->InitLoad();
        return framework;
    }

    // The bundle's reference count, or -1 when it is not open (nor registered as failed).
    static int BundleRefs(const std::string& name) {
        const shell::AssetBundleItem* item = shell::AssetBundleManager::Instance().FindAssetBundleItem(name);
        return item ? item->RefCount : -1;
    }
    static bool BundleOpen(const std::string& name) {
        for (engine::AssetBundle* b : engine::AssetBundle::GetAllLoadedAssetBundles())
            if (b->name() == name) return true;
        return false;
    }
    static shell::ResouceItem* Item(const std::string& path) {
        return shell::AssetBundleManager::Instance().FindResourceItme(shell::Crc32::GetCrc32(path));
    }
    static int Refs(const std::string& path) { return Item(path)->RefCount(); }
    static bool Cached(const std::string& path) {
        return shell::ResourceManager::Instance().assetDic().contains(shell::Crc32::GetCrc32(path));
    }
    static bool Unreferenced(const std::string& path) {
        return shell::ResourceManager::Instance().noRefrenceAssetMapList().Find(Item(path));
    }

    int CountLogs(std::string_view text) const {
        int n = 0;
        for (const auto& l : logs) n += l.second == text ? 1 : 0;
        return n;
    }

private:
    std::string m_writable;
};

}  // namespace keel::testing
