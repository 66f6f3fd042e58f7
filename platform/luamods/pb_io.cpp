// pb.io: whole-file binary reads and writes for scripts (stdin/stdout when no file is named).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "platform/luamods/pb_bytes.h"
#include "platform/luamods/pb_module.h"

namespace keel::luamods {

namespace {

int FileError(lua_State* L, const char* name) {
    int err = errno;
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", name, std::strerror(err));
    return 2;
}

bool WriteArgs(lua_State* L, FILE* f, int from) {
    int top = lua_gettop(L);
    for (int i = from; i <= top; ++i) {
        std::string_view bytes;
        if (!PbToBytes(L, i, bytes)) {
            size_t len;
            const char* s = luaL_checklstring(L, i, &len);
            bytes = std::string_view(s, len);
        }
        if (bytes.size() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
    }
    return true;
}

int Io_Read(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    FILE* f = name ? std::fopen(name, "rb") : stdin;
    if (!f) return FileError(L, name);
    std::string data;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool failed = std::ferror(f) != 0;
    if (name) std::fclose(f);
    if (failed) return FileError(L, name ? name : "stdin");
    lua_pushlstring(L, data.data(), data.size());
    return 1;
}

int Io_Write(lua_State* L) {
    if (!WriteArgs(L, stdout, 1)) return FileError(L, "stdout");
    std::fflush(stdout);
    lua_pushboolean(L, 1);
    return 1;
}

int Io_Dump(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    for (int i = 2; i <= lua_gettop(L); ++i) {   // check before the file is created
        std::string_view bytes;
        if (!PbToBytes(L, i, bytes)) luaL_checklstring(L, i, nullptr);
    }
    FILE* f = std::fopen(name, "wb");
    if (!f) return FileError(L, name);
    bool ok = WriteArgs(L, f, 2);
    if (std::fclose(f) != 0) ok = false;
    if (!ok) return FileError(L, name);
    lua_pushboolean(L, 1);
    return 1;
}

const luaL_Reg IO_FUNCTIONS[] = {{"read", Io_Read}, {"write", Io_Write}, {"dump", Io_Dump}, {nullptr, nullptr}};

}  // namespace

}  // namespace keel::luamods

extern "C" int luaopen_pb_io(lua_State* L) {
    keel::luamods::PbRegisterBufferMeta(L);
    keel::luamods::PbRegisterSliceMeta(L);
    lua_newtable(L);
    luaL_register(L, nullptr, keel::luamods::IO_FUNCTIONS);
    return 1;
}
