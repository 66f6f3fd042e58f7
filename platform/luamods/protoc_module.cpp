// protoc: compiles .proto text at run time (libprotobuf's parser, then our own name resolution)
// into descriptor tables, binary descriptor sets, or straight into the current pb state.
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <lua.hpp>

#include "platform/luamods/pb_codec.h"
#include "platform/luamods/pb_module.h"
#include "platform/luamods/pb_state.h"
#include "platform/luamods/protoc_parse.h"
#include "platform/luamods/protoc_resolve.h"

namespace keel::luamods {

namespace {

namespace gp = google::protobuf;

const char* const DESCRIPTOR_STATE_KEY = "keel.protoc.descriptorstate";
const char* const FILE_PROTO = "google.protobuf.FileDescriptorProto";

// A private pb state holding descriptor.proto, with a context of default options, used to turn
// descriptor protos into Lua tables and back whatever the script's pb options are. Pushes both
// userdata (kept together in a registry table).
PbSession PushDescriptorSession(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, DESCRIPTOR_STATE_KEY);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 2, 0);
        PbState* S = PbNewState(L);
        gp::FileDescriptorProto file;
        gp::FileDescriptorProto::descriptor()->file()->CopyTo(&file);
        S->schema.AddFile(file);
        lua_rawseti(L, -2, 1);
        PbNewContext(L);
        lua_rawseti(L, -2, 2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, DESCRIPTOR_STATE_KEY);
    }
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    lua_remove(L, -3);
    auto* S = static_cast<PbState*>(lua_touserdata(L, -2));
    auto* X = static_cast<PbContext*>(lua_touserdata(L, -1));
    return {S, X, lua_gettop(L)};
}

void PushFileTable(lua_State* L, const gp::FileDescriptorProto& file) {
    PbSession s = PushDescriptorSession(L);
    std::string bytes = file.SerializeAsString();
    PbDecode(L, s, s.state->schema.Find(FILE_PROTO), bytes, 0);
    lua_replace(L, s.contextIdx - 1);
    lua_pop(L, 1);
}

bool TableToFile(lua_State* L, int tableIdx, gp::FileDescriptorProto& file) {
    PbSession s = PushDescriptorSession(L);
    std::string bytes;
    PbEncode(L, s, s.state->schema.Find(FILE_PROTO), tableIdx, bytes);
    lua_pop(L, 2);
    return file.ParseFromString(bytes);
}

// A file being compiled, with where the parser saw its definitions when it came from text.
struct SourceFile {
    gp::FileDescriptorProto proto;
    gp::compiler::SourceLocationTable locations;
};

// Reads file `name` from the compiler's search paths (self.paths, in order), then as named.
bool ReadThroughPaths(lua_State* L, int self, const std::string& name, std::string& text) {
    std::vector<std::string> candidates;
    lua_getfield(L, self, "paths");
    if (lua_istable(L, -1)) {
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            std::string dir = lua_tostring(L, -1);
            lua_pop(L, 1);
            candidates.push_back(dir.empty() ? name : dir + "/" + name);
        }
    }
    lua_pop(L, 1);
    candidates.push_back(name);
    for (const auto& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
        return true;
    }
    return false;
}

// How an unknown import or type is treated: "true" accepts all, a string is a Lua pattern of
// accepted names, a function supplies the answer.
enum class Handler { None, All, Pattern, Function };

class Compiler {
public:
    Compiler(lua_State* L, int self) : m_L(L), m_self(self) {}

    // Parses text as file `name` with its imports; returns the files in dependency order.
    void Compile(const std::string& text, const std::string& name) {
        ParseText(text, name);
        Build();
        StoreLoaded();
    }

    const std::vector<gp::FileDescriptorProto>& Built() const { return m_built; }
    const gp::FileDescriptorProto& Main() const { return m_built.back(); }

private:
    lua_State* m_L;
    int m_self;
    // Node addresses stay put: the pool's errors point into these protos.
    std::map<std::string, SourceFile> m_files;
    std::vector<std::string> m_order;
    std::set<std::string> m_inProgress;
    std::set<std::string> m_fromText;   // parsed here, stored into self.loaded
    std::vector<gp::FileDescriptorProto> m_built;

    Handler GetHandler(const char* field) {
        lua_getfield(m_L, m_self, field);
        Handler h = Handler::None;
        int type = lua_type(m_L, -1);
        if (type == LUA_TFUNCTION) h = Handler::Function;
        else if (type == LUA_TSTRING) h = Handler::Pattern;
        else if (lua_toboolean(m_L, -1)) h = Handler::All;
        lua_pop(m_L, 1);
        return h;
    }

    bool MatchesPattern(const char* field, const std::string& name) {
        lua_getglobal(m_L, "string");
        if (!lua_istable(m_L, -1)) luaL_error(m_L, "string library not loaded");
        lua_getfield(m_L, -1, "match");
        lua_pushlstring(m_L, name.data(), name.size());
        lua_getfield(m_L, m_self, field);
        lua_call(m_L, 2, 1);
        bool match = !lua_isnil(m_L, -1);
        lua_pop(m_L, 2);
        return match;
    }

    // Resolves the imports of m_files[name] and puts it after them in the build order.
    void Add(const std::string& name) {
        gp::FileDescriptorProto& file = m_files[name].proto;
        m_inProgress.insert(name);
        std::vector<std::string> deps(file.dependency().begin(), file.dependency().end());
        std::vector<std::string> kept;
        for (const auto& dep : deps)
            if (Resolve(dep, name)) kept.push_back(dep);
        if (kept.size() != deps.size()) {
            file.clear_dependency();
            file.clear_public_dependency();
            file.clear_weak_dependency();
            for (const auto& dep : kept) file.add_dependency(dep);
        }
        m_inProgress.erase(name);
        m_order.push_back(name);
    }

    void Add(const std::string& name, gp::FileDescriptorProto file) {
        file.set_name(name);
        m_files[name].proto = std::move(file);
        Add(name);
    }

    void ParseText(const std::string& text, const std::string& name) {
        SourceFile& source = m_files[name];
        gp::FileDescriptorProto& file = source.proto;
        std::string error = ProtocParse(text, name, file, source.locations);
        if (!error.empty()) luaL_error(m_L, "%s", error.c_str());
        if (Proto3OptionalRejected()) {
            for (const auto& m : file.message_type()) CheckNoProto3Optional(source, m);
        }
        m_fromText.insert(name);
        Add(name);
    }

    // p.proto3_optional = false turns proto3 `optional` fields back into an error.
    bool Proto3OptionalRejected() {
        lua_getfield(m_L, m_self, "proto3_optional");
        bool rejected = lua_isboolean(m_L, -1) && !lua_toboolean(m_L, -1);
        lua_pop(m_L, 1);
        return rejected;
    }

    void CheckNoProto3Optional(const SourceFile& source, const gp::DescriptorProto& m) {
        for (const auto& f : m.field()) {
            if (!f.proto3_optional()) continue;
            int line, column;
            std::string where = source.locations.Find(&f, gp::DescriptorPool::ErrorCollector::TYPE, &line, &column)
                                    ? ProtocAt(source.proto.name(), line, column)
                                    : source.proto.name() + ": ";
            luaL_error(m_L, "%sproto3 disallow 'optional' label", where.c_str());
        }
        for (const auto& n : m.nested_type()) CheckNoProto3Optional(source, n);
    }

    // Makes import `dep` available; false when it is to be dropped (an accepted unknown import).
    bool Resolve(const std::string& dep, const std::string& importer) {
        if (m_inProgress.count(dep))
            luaL_error(m_L, "%simport cycle through '%s'", ImportWhere(importer, dep).c_str(),
                       dep.c_str());
        if (m_files.count(dep)) return true;
        lua_getfield(m_L, m_self, "loaded");
        if (lua_istable(m_L, -1)) {
            lua_getfield(m_L, -1, dep.c_str());
            if (lua_istable(m_L, -1)) {
                gp::FileDescriptorProto file;
                if (!TableToFile(m_L, lua_gettop(m_L), file))
                    luaL_error(m_L, "%s: invalid loaded descriptor for '%s'", importer.c_str(), dep.c_str());
                lua_pop(m_L, 2);
                Add(dep, std::move(file));
                return true;
            }
            lua_pop(m_L, 1);
        }
        lua_pop(m_L, 1);
        std::string text;
        if (ReadThroughPaths(m_L, m_self, dep, text)) {
            ParseText(text, dep);
            return true;
        }
        if (const gp::FileDescriptor* builtin = gp::DescriptorPool::generated_pool()->FindFileByName(dep)) {
            gp::FileDescriptorProto file;
            builtin->CopyTo(&file);
            Add(dep, std::move(file));
            return true;
        }
        switch (GetHandler("unknown_import")) {
        case Handler::All: return false;
        case Handler::Pattern:
            if (!MatchesPattern("unknown_import", dep)) break;
            return false;
        case Handler::Function: {
            lua_getfield(m_L, m_self, "unknown_import");
            lua_pushvalue(m_L, m_self);
            lua_pushlstring(m_L, dep.data(), dep.size());
            lua_call(m_L, 2, 1);
            if (lua_istable(m_L, -1)) {
                gp::FileDescriptorProto file;
                if (!TableToFile(m_L, lua_gettop(m_L), file))
                    luaL_error(m_L, "%s: invalid descriptor from unknown_import for '%s'", importer.c_str(), dep.c_str());
                lua_pop(m_L, 1);
                Add(dep, std::move(file));
                return true;
            }
            lua_pop(m_L, 1);
            break;
        }
        case Handler::None: break;
        }
        luaL_error(m_L, "%smodule '%s' not found", ImportWhere(importer, dep).c_str(), dep.c_str());
        return false;
    }

    // "file:line:column: " of the import statement when it came from text, "file: " otherwise.
    std::string ImportWhere(const std::string& importer, const std::string& dep) {
        const SourceFile& source = m_files[importer];
        int line, column;
        if (source.locations.FindImport(&source.proto, dep, &line, &column))
            return ProtocAt(importer, line, column);
        return importer + ": ";
    }


    // unknown_type's answer for a type name no file defines.
    bool UnknownType(const std::string& name, std::string& fullName, bool& isEnum) {
        isEnum = false;
        fullName = name;
        switch (GetHandler("unknown_type")) {
        case Handler::None: return false;
        case Handler::All: return true;
        case Handler::Pattern: return MatchesPattern("unknown_type", name);
        case Handler::Function: break;
        }
        lua_getfield(m_L, m_self, "unknown_type");
        lua_pushvalue(m_L, m_self);
        lua_pushlstring(m_L, name.data(), name.size());
        lua_call(m_L, 2, 2);
        bool known = lua_isstring(m_L, -2);
        if (known) {
            fullName = lua_tostring(m_L, -2);
            isEnum = lua_isstring(m_L, -1) && std::string(lua_tostring(m_L, -1)) == "enum";
        }
        lua_pop(m_L, 2);
        return known;
    }

    // Resolves the names of the files parsed here against every file of the compilation.
    void Build() {
        ProtocResolver resolver([this](const std::string& name, std::string& fullName, bool& isEnum) {
            return UnknownType(name, fullName, isEnum);
        });
        for (const auto& name : m_order) {
            SourceFile& source = m_files[name];
            std::string error = resolver.AddSymbols(source.proto, m_fromText.count(name) ? &source.locations : nullptr);
            if (!error.empty()) luaL_error(m_L, "%s", error.c_str());
        }
        m_built.clear();
        for (const auto& name : m_order) {
            SourceFile& source = m_files[name];
            if (m_fromText.count(name)) {
                std::string error = resolver.Resolve(source.proto, source.locations);
                if (!error.empty()) luaL_error(m_L, "%s", error.c_str());
            }
            m_built.push_back(source.proto);
        }
    }

    void StoreLoaded() {
        lua_getfield(m_L, m_self, "loaded");
        if (!lua_istable(m_L, -1)) {
            lua_pop(m_L, 1);
            lua_newtable(m_L);
            lua_pushvalue(m_L, -1);
            lua_setfield(m_L, m_self, "loaded");
        }
        for (const auto& file : m_built) {
            if (!m_fromText.count(file.name())) continue;
            PushFileTable(m_L, file);
            lua_setfield(m_L, -2, file.name().c_str());
        }
        lua_pop(m_L, 1);
    }
};

std::string CheckText(lua_State* L, int arg) {
    size_t len;
    const char* s = luaL_checklstring(L, arg, &len);
    return std::string(s, len);
}

std::string OptName(lua_State* L, int arg) { return luaL_optstring(L, arg, "<input>"); }

std::string SetBytes(const Compiler& c, bool all) {
    gp::FileDescriptorSet set;
    if (all) {
        for (const auto& f : c.Built()) *set.add_file() = f;
    } else {
        *set.add_file() = c.Main();
    }
    return set.SerializeAsString();
}

bool IncludeImports(lua_State* L) {
    lua_getfield(L, 1, "include_imports");
    bool on = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return on;
}

int Protoc_Parse(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    Compiler c(L, 1);
    c.Compile(CheckText(L, 2), OptName(L, 3));
    PushFileTable(L, c.Main());
    return 1;
}

int Protoc_Compile(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    Compiler c(L, 1);
    c.Compile(CheckText(L, 2), OptName(L, 3));
    std::string bytes = SetBytes(c, IncludeImports(L));
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int Protoc_Load(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    Compiler c(L, 1);
    c.Compile(CheckText(L, 2), OptName(L, 3));
    return PbLoadIntoCurrent(L, SetBytes(c, IncludeImports(L)));
}

// Reads the named file through self.paths; a Lua error when it is nowhere.
std::string ReadNamed(lua_State* L, const std::string& name) {
    std::string text;
    if (!ReadThroughPaths(L, 1, name, text)) luaL_error(L, "cannot open file '%s'", name.c_str());
    return text;
}

int Protoc_ParseFile(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    std::string name = CheckText(L, 2);
    Compiler c(L, 1);
    c.Compile(ReadNamed(L, name), name);
    PushFileTable(L, c.Main());
    return 1;
}

int Protoc_CompileFile(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    std::string name = CheckText(L, 2);
    Compiler c(L, 1);
    c.Compile(ReadNamed(L, name), name);
    std::string bytes = SetBytes(c, IncludeImports(L));
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int Protoc_LoadFile(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    std::string name = CheckText(L, 2);
    Compiler c(L, 1);
    c.Compile(ReadNamed(L, name), name);
    return PbLoadIntoCurrent(L, SetBytes(c, IncludeImports(L)));
}

int Protoc_AddPath(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkstring(L, 2);
    lua_getfield(L, 1, "paths");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, 1, "paths");
    }
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    return 0;
}

int Protoc_Reload(lua_State* L) {
    gp::FileDescriptorSet set;
    gp::FileDescriptorProto::descriptor()->file()->CopyTo(set.add_file());
    PbLoadIntoCurrent(L, set.SerializeAsString());
    lua_pushboolean(L, 1);
    return 1;
}

// protoc.new(): a compiler with its own loaded table and paths; protoc itself is one too.
int Protoc_New(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_setfield(L, -2, "loaded");
    lua_newtable(L);
    lua_setfield(L, -2, "paths");
    lua_newtable(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    return 1;
}

const luaL_Reg PROTOC_METHODS[] = {
    {"parse", Protoc_Parse},         {"compile", Protoc_Compile},         {"load", Protoc_Load},
    {"parsefile", Protoc_ParseFile}, {"compilefile", Protoc_CompileFile}, {"loadfile", Protoc_LoadFile},
    {"addpath", Protoc_AddPath},     {"reload", Protoc_Reload},           {nullptr, nullptr}};

}  // namespace

}  // namespace keel::luamods

extern "C" int luaopen_protoc(lua_State* L) {
    using namespace keel::luamods;
    lua_getglobal(L, "require");
    if (lua_isfunction(L, -1)) {
        lua_pushliteral(L, "pb");
        lua_call(L, 1, 0);   // protoc feeds the pb module
    } else {
        lua_pop(L, 1);
    }
    lua_newtable(L);
    luaL_register(L, nullptr, PROTOC_METHODS);
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, Protoc_New, 1);
    lua_setfield(L, -2, "new");
    lua_newtable(L);
    lua_setfield(L, -2, "loaded");
    lua_newtable(L);
    lua_setfield(L, -2, "paths");
    int top = lua_gettop(L);
    Protoc_Reload(L);
    lua_settop(L, top);
    return 1;
}
