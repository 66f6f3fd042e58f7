#pragma once
// The names of the content build's source tree and outputs: the folders and files that
// `keel pack SRC OUT` reads and writes, and the names the runtime looks for in them.
//
//   std::filesystem::path config = out / SERVER_DIR / DATA_DIR / CONFIG_BUNDLE;
//
// Constants only; any thread.

namespace keel::app::pack {

// Source tree (SRC).
inline constexpr const char* RULES_FILE = "bundles.json";     // bundle assignment rules
inline constexpr const char* SOURCE_VERSION = "version.txt";  // the resource set's version
inline constexpr const char* ASSETS_DIR = "Assets";           // assets by project path
inline constexpr const char* TABLES_DIR = "Data";             // data tables, XML
inline constexpr const char* LUA_DIR = "Lua";                 // scripts
inline constexpr const char* PACKAGE_SOURCE_DIR = "package";  // settings.json, resources/
inline constexpr const char* SETTINGS_FILE = "settings.json";
inline constexpr const char* RESOURCES_DIR = "resources";
inline constexpr const char* CHANNEL_FILE = "channel.json";

// Where a data table's binary form is found by the runtime: prefix + table name + ".bytes".
inline constexpr const char* TABLE_ASSET_PREFIX = "Assets/GameData/Data/Binary/";

// Outputs (OUT).
inline constexpr const char* SERVER_DIR = "server";          // the update server's folder
inline constexpr const char* PACKAGE_DIR = "package";        // the installed package
inline constexpr const char* PACKAGE_ASSETS_DIR = "assets";  // the package's built-in files
inline constexpr const char* VERSION_FILE = "version.txt";
inline constexpr const char* FILES_FILE = "files.txt";
// In each output folder: marks it as a build's own, which the next build may replace.
inline constexpr const char* MARKER_FILE = ".keel-pack-output";

// Resource bundles, under DATA_DIR: one file per bundle, the configuration bundle holding the
// text asset of the same name, and the manifest bundle of the set (named like its folder).
inline constexpr const char* DATA_DIR = "data";
inline constexpr const char* CONFIG_BUNDLE = "assetbundleconfig";
inline constexpr const char* RESOURCE_MANIFEST_BUNDLE = "data";

// Script bundles, under SCRIPT_DIR, with their manifest bundle SCRIPT_DIR/SCRIPT_DIR.
inline constexpr const char* SCRIPT_DIR = "Android";
inline constexpr const char* MANIFEST_ASSET = "AssetBundleManifest";

}  // namespace keel::app::pack
