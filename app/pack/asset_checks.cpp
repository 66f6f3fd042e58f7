// Asset checks: each kind's check from the engine's kind records, and the asset paths among
// the values it links.
#include "app/pack/asset_checks.h"

#include <nlohmann/json.hpp>

#include "app/pack/pack_error.h"
#include "app/pack/pack_layout.h"
#include "platform/engine/asset_kinds.h"
#include "platform/skeleton/skeleton_data.h"

namespace keel::app::pack {

using engine::AssetKind;
using nlohmann::json;

namespace {

bool IsReference(const json& v) {
    return v.is_string() &&
           v.get_ref<const std::string&>().starts_with(std::string(ASSETS_DIR) + "/");
}

void CollectReferences(const json& v, std::vector<std::string>& out) {
    if (IsReference(v)) out.push_back(v.get<std::string>());
    if (v.is_array() || v.is_object())
        for (const json& item : v) CollectReferences(item, out);
}

}  // namespace

AssetKind KindFromName(std::string_view path) {
    return engine::AssetKindOfFile(path).kind;
}

AssetReferences CheckAsset(const std::string& file, AssetKind kind, const std::string& bytes) {
    AssetReferences refs;
    const engine::AssetKindInfo* info = engine::FindAssetKind(kind);
    if (!info || !info->check) return refs;
    engine::AssetLinks links;
    // The engine reads a skeleton as JSON; the skeletal runtime's reader checks the rest.
    std::string error = kind == AssetKind::SkeletonData
                            ? skeleton::CheckSkeletonData(bytes, links)
                            : info->check(bytes, links);
    if (!error.empty()) throw PackError(file, error);
    for (const json& v : links.values) CollectReferences(v, refs.paths);
    refs.sameBundle = std::move(links.sameBundle);
    return refs;
}

}  // namespace keel::app::pack
