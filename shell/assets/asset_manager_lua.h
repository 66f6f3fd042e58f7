#pragma once
// The Lua binding of AssetManager: registers the global AssetManager (AssetManager.instance,
// configStr, versionInfo, Init, loadAssetBundles (an unstarted Engine.Routine), ReadConfig,
// GetAllDependencies, LoadGameObjectAsset, LoadAssetSpriteAsset, LoadAssetSpriteChildAsset,
// PlayAnim, SetNativeSize, LoadSpriteSpriteAsset). The paths stay native-only. Called by the script host's Bind. Main thread only.

struct lua_State;

namespace keel::shell {

void RegisterAssetManager(lua_State* L);

}  // namespace keel::shell
