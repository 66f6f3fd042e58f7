// Lua binding of Util's checksums and byte scramblers. Byte arrays travel as Lua strings: each
// scrambler works on a new array made from the script's string and returns it as a new string.
// The word forms of Encrypt and Decrypt take and return arrays of numbers (Lua tables).
#include "shell/update/util_lua.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/luahost/luahost.h"
#include "shell/update/checksums.h"
#include "shell/update/scramblers.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

// The C++ side of the Lua class Util: it has static members only.
struct UtilClass {};

std::span<const uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

int PushBytes(lua_State* L, std::span<const uint8_t> bytes) {
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 1;
}

[[noreturn]] void InvalidArguments(const char* member) {
    throw std::runtime_error(std::string("invalid arguments to method: Util.") + member);
}

// The elements 1..#t of the table at index when each is a whole number from 0 to 2^32 - 1;
// the script's call is rejected otherwise, naming member.
std::vector<uint32_t> CheckWords(lua_State* L, int index, const char* member) {
    const size_t count = lua_objlen(L, index);
    std::vector<uint32_t> words;
    words.reserve(count);
    for (size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        const bool number = lua_type(L, -1) == LUA_TNUMBER;
        const double d = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (!number || !(d >= 0 && d <= std::numeric_limits<uint32_t>::max()) || d != std::floor(d))
            InvalidArguments(member);
        words.push_back(static_cast<uint32_t>(d));
    }
    return words;
}

int PushWords(lua_State* L, std::span<const uint32_t> words) {
    lua_createtable(L, static_cast<int>(words.size()), 0);
    for (size_t i = 0; i < words.size(); ++i) {
        lua_pushnumber(L, words[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// Util.EncryptAndDecryptBytes(bytes), EncryptBytes(bytes), DecryptBytes(bytes) -> bytes
int Util_EncryptAndDecryptBytes(lua_State* L) {
    std::vector<uint8_t> bytes = Check<std::vector<uint8_t>>(L, 1);
    return PushBytes(L, UtilScramblers::EncryptAndDecryptBytes(bytes));
}
int Util_EncryptBytes(lua_State* L) {
    std::vector<uint8_t> bytes = Check<std::vector<uint8_t>>(L, 1);
    return PushBytes(L, UtilScramblers::EncryptBytes(bytes));
}
int Util_DecryptBytes(lua_State* L) {
    std::vector<uint8_t> bytes = Check<std::vector<uint8_t>>(L, 1);
    return PushBytes(L, UtilScramblers::DecryptBytes(bytes));
}

// Util.Encrypt(Data, Key) -> Data (byte strings); Util.Encrypt(v, k) -> v (arrays of words).
// Decrypt alike.
int EncryptBytesForm(lua_State* L) {
    return PushBytes(L, UtilScramblers::Encrypt(AsBytes(Check<std::string_view>(L, 1)),
                                                AsBytes(Check<std::string_view>(L, 2))));
}
int EncryptWordsForm(lua_State* L) {
    const std::vector<uint32_t> v = CheckWords(L, 1, "Encrypt");
    const std::vector<uint32_t> k = CheckWords(L, 2, "Encrypt");
    return PushWords(L, UtilScramblers::Encrypt(v, k));
}
int DecryptBytesForm(lua_State* L) {
    return PushBytes(L, UtilScramblers::Decrypt(AsBytes(Check<std::string_view>(L, 1)),
                                                AsBytes(Check<std::string_view>(L, 2))));
}
int DecryptWordsForm(lua_State* L) {
    const std::vector<uint32_t> v = CheckWords(L, 1, "Decrypt");
    const std::vector<uint32_t> k = CheckWords(L, 2, "Decrypt");
    return PushWords(L, UtilScramblers::Decrypt(v, k));
}
constexpr Overload Util_Encrypt_OVERLOADS[] = {
    {"string, string", &EncryptBytesForm},
    {"table, table", &EncryptWordsForm},
};
constexpr Overload Util_Decrypt_OVERLOADS[] = {
    {"string, string", &DecryptBytesForm},
    {"table, table", &DecryptWordsForm},
};

// Util.luaInfo (read, write)
int Util_get_luaInfo(lua_State* L) { return Push(L, UtilScramblers::luaInfo()); }
int Util_set_luaInfo(lua_State* L) {
    UtilScramblers::luaInfo() = Check<std::string>(L, 1);
    return 0;
}

// Util.exitGame(): the application quits after this frame.
int Util_exitGame(lua_State*) {
    UtilScramblers::exitGame();
    return 0;
}

constexpr Member MEMBERS[] = {
    // Util.md5file(file) -> 32 lower-case hex digits; raises "md5file() fail, error:..."
    BoundFunction<&UtilChecksums::md5file>("md5file"),
    // Util.GetStrMd5(text) -> 32 upper-case hex digits
    BoundFunction<&UtilChecksums::GetStrMd5>("GetStrMd5"),
    KEEL_LUA_FUNCTION(Util, EncryptAndDecryptBytes),
    KEEL_LUA_FUNCTION(Util, EncryptBytes),
    KEEL_LUA_FUNCTION(Util, DecryptBytes),
    KEEL_LUA_FUNCTION_OVERLOADS(Util, Encrypt),
    KEEL_LUA_FUNCTION_OVERLOADS(Util, Decrypt),
    KEEL_LUA_STATIC_GET(Util, luaInfo),
    KEEL_LUA_STATIC_SET(Util, luaInfo),
    KEEL_LUA_FUNCTION(Util, exitGame),
};

}  // namespace

void RegisterUtilMembers(lua_State* L, std::span<const Member> members) {
    RegisterClass<UtilClass>(L, "Util", members);
}

void RegisterUtil(lua_State* L) { RegisterUtilMembers(L, MEMBERS); }

}  // namespace keel::shell
