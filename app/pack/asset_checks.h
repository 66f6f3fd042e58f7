#pragma once
// Asset checks of the content build: the kind of an asset from its file name, the check that
// its bytes are what that kind's loader reads, and the other assets it references by path.
//
//   AssetKind kind = KindFromName("Assets/Res/prefabs/ui/Login.prefab");     // Template
//   AssetReferences refs = CheckAsset(file, kind, bytes);  // PackError naming file when bad
//
// Kinds and their checks are the engine's kind records (platform/engine/asset_kinds.h): by
// suffix .prefab template (a scene layout), .png sprite, .spriteatlas atlas, .mat material,
// .wav/.ogg audio, .skel.json skeleton (read by the skeletal runtime; its atlases are references),
// anything else text. A reference is a text starting with
// "Assets/" among the values a kind's check links (a template's component field values, a
// material's property values); an atlas's "texture" entries must be assets of the atlas's own
// bundle. Templates are checked against the component types registered at the time of the call.
// Any thread.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset.h"

namespace keel::app::pack {

struct AssetReferences {
    std::vector<std::string> paths;       // assets this one needs, any bundle
    std::vector<std::string> sameBundle;  // assets that must be in this asset's bundle
};

engine::AssetKind KindFromName(std::string_view path);
AssetReferences CheckAsset(const std::string& file, engine::AssetKind kind,
                           const std::string& bytes);

}  // namespace keel::app::pack
