// Bundle assignment rules: reading the rules file, matching patterns, assigning assets.
#include "app/pack/bundle_rules.h"

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>

#include "app/pack/pack_error.h"
#include "app/pack/pack_files.h"
#include "app/pack/pack_layout.h"
#include "platform/engine/asset_kinds.h"
#include "platform/engine/json_reader.h"

namespace keel::app::pack {

using nlohmann::json;

namespace {

// "text, template, ...": the kinds a rule may give a source file.
std::string SourceKindNames() {
    std::string names;
    for (const engine::AssetKindInfo& k : engine::AssetKinds())
        if (k.sourceAsset) names += (names.empty() ? "" : ", ") + std::string(k.name);
    return names;
}

bool Glob(std::string_view pattern, std::string_view path) {
    while (!pattern.empty()) {
        if (pattern[0] == '*') {
            bool deep = pattern.size() > 1 && pattern[1] == '*';
            std::string_view rest = pattern.substr(deep ? 2 : 1);
            for (size_t i = 0; i <= path.size(); ++i) {
                if (Glob(rest, path.substr(i))) return true;
                if (i < path.size() && !deep && path[i] == '/') return false;
            }
            return false;
        }
        if (path.empty() || pattern[0] != path[0]) return false;
        pattern.remove_prefix(1);
        path.remove_prefix(1);
    }
    return path.empty();
}

void CheckKeys(const json& obj, std::initializer_list<const char*> allowed, const std::string& file,
               const std::string& where) {
    if (!obj.is_object()) throw PackError(file, where + ": expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) throw PackError(file, where + ": unknown key '" + it.key() + "'");
    }
}

std::vector<std::string> Strings(const json& obj, const char* key, const std::string& file,
                                 const std::string& where) {
    std::vector<std::string> out;
    auto it = obj.find(key);
    if (it == obj.end()) return out;
    if (!it->is_array()) throw PackError(file, where + ": '" + key + "' must be an array of texts");
    for (const json& v : *it) {
        if (!v.is_string())
            throw PackError(file, where + ": '" + key + "' must be an array of texts");
        out.push_back(v.get<std::string>());
    }
    return out;
}

// Lower-case letters, digits, "_", "-" and "."; not a name the build uses itself.
void CheckBundleName(const std::string& name, const std::string& file) {
    bool ok = !name.empty() && name != "." && name != "..";
    for (char c : name)
        ok = ok &&
             ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.');
    if (!ok)
        throw PackError(
            file, "bundle name '" + name + "' must be lower-case letters, digits, '_', '-' or '.'");
    if (name == CONFIG_BUNDLE || name == RESOURCE_MANIFEST_BUNDLE)
        throw PackError(file, "bundle name '" + name + "' is reserved for the build's own bundle");
}

void CheckPattern(const std::string& pattern, const std::string& file, const std::string& where) {
    bool ok = pattern.starts_with(std::string(ASSETS_DIR) + "/") &&
              pattern.find("//") == std::string::npos && pattern.find("/./") == std::string::npos &&
              pattern.find("/../") == std::string::npos && !pattern.ends_with("/.") &&
              !pattern.ends_with("/..");
    if (!ok)
        throw PackError(file,
                        where + ": '" + pattern + "' is not a path under '" + ASSETS_DIR + "/'");
}

}  // namespace

bool PatternMatches(std::string_view pattern, std::string_view path) {
    if (pattern.ends_with('/')) return Glob(std::string(pattern) + "**", path);
    return Glob(pattern, path);
}

BundleRules BundleRules::Load(const std::filesystem::path& file) {
    return Parse(ReadWholeFile(file), file.string());
}

BundleRules BundleRules::Parse(std::string_view text, const std::string& file) {
    std::string error;
    std::optional<json> read = engine::ReadJson(text, &error);
    if (!read) throw PackError(file, "not valid JSON: " + error);
    const json& j = *read;
    CheckKeys(j, {"bundles", "kinds"}, file, "the rules");
    auto bundles = j.find("bundles");
    if (bundles == j.end() || !bundles->is_array())
        throw PackError(file, "the rules need a 'bundles' array");

    BundleRules rules;
    rules.m_file = file;
    std::set<std::string> names;
    for (const json& b : *bundles) {
        CheckKeys(b, {"name", "assets", "dependencies"}, file, "a bundle");
        if (!b.contains("name") || !b["name"].is_string())
            throw PackError(file, "a bundle without a text 'name'");
        BundleRule rule;
        rule.name = b["name"].get<std::string>();
        CheckBundleName(rule.name, file);
        if (!names.insert(rule.name).second)
            throw PackError(file, "bundle '" + rule.name + "' is listed twice");
        std::string where = "bundle '" + rule.name + "'";
        rule.assets = Strings(b, "assets", file, where);
        for (const std::string& p : rule.assets) CheckPattern(p, file, where);
        rule.dependencies = Strings(b, "dependencies", file, where);
        rules.m_bundles.push_back(std::move(rule));
    }
    for (const BundleRule& rule : rules.m_bundles)
        for (const std::string& d : rule.dependencies)
            if (!names.count(d))
                throw PackError(
                    file, "bundle '" + rule.name + "' depends on '" + d + "', which is not listed");

    if (auto kinds = j.find("kinds"); kinds != j.end()) {
        if (!kinds->is_object()) throw PackError(file, "'kinds' must map patterns to kind names");
        for (auto it = kinds->begin(); it != kinds->end(); ++it) {
            CheckPattern(it.key(), file, "'kinds'");
            const engine::AssetKindInfo* kind =
                it->is_string() ? engine::FindAssetKind(it->get<std::string>()) : nullptr;
            if (!kind || !kind->sourceAsset)
                throw PackError(file, "'kinds': '" + it.key() + "' names no asset kind (" +
                                          SourceKindNames() + ")");
            rules.m_kinds.push_back({it.key(), kind->kind});
        }
    }
    return rules;
}

std::vector<size_t> BundleRules::Assign(const std::vector<std::string>& paths) const {
    struct Match {
        size_t bundle;
        const std::string* pattern;
    };
    std::vector<size_t> holders;
    holders.reserve(paths.size());
    std::set<const std::string*> used;
    for (const std::string& path : paths) {
        std::vector<Match> matches;
        for (size_t b = 0; b < m_bundles.size(); ++b)
            for (const std::string& p : m_bundles[b].assets)
                if (PatternMatches(p, path)) matches.push_back({b, &p});
        if (matches.empty())
            throw PackError(m_file, "the asset '" + path + "' is not assigned to a bundle");
        if (matches.size() > 1) {
            auto name = [&](const Match& m) {
                return "bundle '" + m_bundles[m.bundle].name + "' ('" + *m.pattern + "')";
            };
            throw PackError(m_file, "'" + path + "' is listed twice: by " + name(matches[0]) +
                                        " and by " + name(matches[1]));
        }
        used.insert(matches[0].pattern);
        holders.push_back(matches[0].bundle);
    }
    for (const BundleRule& rule : m_bundles)
        for (const std::string& p : rule.assets)
            if (!used.count(&p))
                throw PackError(m_file, "bundle '" + rule.name + "': no file matches '" + p + "'");
    for (const KindRule& k : m_kinds)
        if (std::none_of(paths.begin(), paths.end(),
                         [&](const std::string& path) { return PatternMatches(k.pattern, path); }))
            throw PackError(m_file, "'kinds': no file matches '" + k.pattern + "'");
    return holders;
}

std::optional<engine::AssetKind> BundleRules::KindOf(std::string_view path) const {
    const KindRule* found = nullptr;
    for (const KindRule& k : m_kinds) {
        if (!PatternMatches(k.pattern, path)) continue;
        if (found)
            throw PackError(m_file, "'kinds': '" + std::string(path) + "' is matched by both '" +
                                        found->pattern + "' and '" + k.pattern + "'");
        found = &k;
    }
    return found ? std::optional(found->kind) : std::nullopt;
}

}  // namespace keel::app::pack
