// Script bundles read through engine AssetBundles.
#include "shell/script/script_bundles.h"

#include <filesystem>

#include "platform/engine/asset_bundle.h"
#include "platform/engine/asset_bundle_manifest.h"
#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace keel::shell {
namespace {

using engine::AssetBundle;

class EngineScriptBundle final : public luahost::ScriptBundle {
public:
    explicit EngineScriptBundle(AssetBundle* bundle) : m_bundle(bundle) {}
    ~EngineScriptBundle() override {
        if (AssetBundle* b = m_bundle.Get()) b->Unload(true);
    }

    std::optional<std::string> ReadText(std::string_view asset) override {
        AssetBundle* b = m_bundle.Get();
        auto* text = b ? b->LoadAsset<engine::TextAsset>(asset) : nullptr;
        if (!text) return std::nullopt;
        std::string bytes = text->text();
        engine::Engine::DestroyImmediate(text);
        return bytes;
    }

    AssetBundle* bundle() const { return m_bundle.Get(); }

private:
    engine::Handle<AssetBundle> m_bundle;
};

}  // namespace

std::unique_ptr<luahost::ScriptBundle> EngineBundleOpener::Open(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    AssetBundle* bundle = AssetBundle::LoadFromFile(path);
    if (!bundle) return nullptr;
    return std::make_unique<EngineScriptBundle>(bundle);
}

std::vector<std::string> EngineBundleOpener::ListBundles(luahost::ScriptBundle& manifestBundle) {
    AssetBundle* bundle = static_cast<EngineScriptBundle&>(manifestBundle).bundle();
    auto* manifest =
        bundle ? bundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest") : nullptr;
    if (!manifest) {
        engine::Log::Error("Script bundle manifest has no AssetBundleManifest: " +
                           (bundle ? bundle->path() : std::string("(unloaded)")));
        return {};
    }
    return manifest->GetAllAssetBundles();
}

}  // namespace keel::shell
