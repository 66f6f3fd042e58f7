// Script lookup in bundles and loose files.
#include "platform/luahost/script_reader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/log.h"

namespace keel::luahost {
namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string WithLuaExtension(std::string_view name) {
    std::string s(name);
    if (!EndsWith(s, ".lua")) s += ".lua";
    return s;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string StripExtension(const std::string& name) {
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

}  // namespace

ScriptReader::Location ScriptReader::Locate(std::string_view scriptName) {
    Location loc;
    size_t slash = scriptName.find_last_of('/');
    if (slash == std::string_view::npos) {
        loc.bundle = "lua";
        loc.asset = WithLuaExtension(scriptName) + ".bytes";
        return loc;
    }
    std::string dir(scriptName.substr(0, slash));
    std::transform(dir.begin(), dir.end(), dir.begin(), [](unsigned char c) {
        return c == '/' ? '_' : static_cast<char>(std::tolower(c));
    });
    loc.bundle = "lua_" + dir;
    loc.asset = WithLuaExtension(scriptName.substr(slash + 1)) + ".bytes";
    return loc;
}

void ScriptReader::AddBundle(std::string name, std::unique_ptr<ScriptBundle> bundle) {
    m_bundles[std::move(name)] = std::move(bundle);
}

bool ScriptReader::LoadBundleSet(BundleOpener& opener, const BundleSetPaths& paths) {
    const std::string tail = "/" + paths.osDir + "/";
    const std::string& base = FileExists(paths.writableFolder + tail + paths.osDir)
                                  ? paths.writableFolder
                                  : paths.builtInFolder;
    m_mainBundle = opener.Open(base + tail + paths.osDir);
    if (!m_mainBundle) {
        engine::Log::Error("Script bundle manifest not found: " + base + tail + paths.osDir);
        return false;
    }
    for (const std::string& name : opener.ListBundles(*m_mainBundle)) {
        const std::string& dir =
            FileExists(paths.writableFolder + tail + name) ? paths.writableFolder : paths.builtInFolder;
        std::unique_ptr<ScriptBundle> bundle = opener.Open(dir + tail + name);
        if (!bundle) {
            engine::Log::Warning("Script bundle not found: " + dir + tail + name);
            continue;
        }
        AddBundle(StripExtension(name), std::move(bundle));
    }
    return true;
}

void ScriptReader::SetLooseFolder(std::string folder) { m_looseFolder = std::move(folder); }

std::optional<std::string> ScriptReader::Read(std::string_view scriptName) {
    if (looseFiles()) {
        std::ifstream in(m_looseFolder + "/" + WithLuaExtension(scriptName), std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Location loc = Locate(scriptName);
    auto it = m_bundles.find(loc.bundle);
    if (it == m_bundles.end()) return std::nullopt;
    return it->second->ReadText(loc.asset);
}

std::string ScriptReader::GetText(std::string_view bundle, std::string_view asset) {
    auto it = m_bundles.find(bundle);
    if (it == m_bundles.end()) return {};
    return it->second->ReadText(asset).value_or(std::string());
}

void ScriptReader::Clear() {
    m_bundles.clear();
    m_mainBundle.reset();
}

}  // namespace keel::luahost
