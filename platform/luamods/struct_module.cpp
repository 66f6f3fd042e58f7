// The `struct` Lua module: format reading shared by pack, unpack and size, then the three
// functions.
//
// Any Lua API call here may raise a Lua error (a longjmp), so no object with a destructor is alive
// across one; packed output is collected in a luaL_Buffer.
#include "platform/luamods/struct_module.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <lua.hpp>

namespace keel::luamods {
namespace {

static_assert(sizeof(lua_Number) == sizeof(double), "the module assumes double Lua numbers");

// Largest n accepted in i[n] / I[n].
constexpr int MAX_INT_SIZE = 32;
// Largest size struct.size reports: every smaller count is exact in a Lua number.
constexpr size_t MAX_FORMAT_SIZE = size_t{1} << 53;

// Alignment that `!` alone selects: what a C compiler gives a double after a char, at least int's.
struct DoubleAfterChar {
    char c;
    double d;
};
constexpr size_t NATIVE_ALIGN = std::max(offsetof(DoubleAfterChar, d), sizeof(int));
constexpr bool NATIVE_LITTLE = std::endian::native == std::endian::little;

// One conversion element of a format: its option letter and its size in bytes (0 for `s` and `c0`).
struct Item {
    char option;
    size_t size;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Walks the format string at stack index 1, applying blanks and the endianness and alignment
// directives between the conversion elements. Raises a Lua error on a malformed format.
class FormatReader {
public:
    explicit FormatReader(lua_State* L) : m_L(L) {
        size_t length = 0;
        m_Pos = luaL_checklstring(L, 1, &length);
        m_End = m_Pos + length;
    }

    // Reads the next conversion element into `item`; false once the format is used up.
    bool Next(Item& item) {
        while (m_Pos != m_End) {
            const char option = *m_Pos++;
            switch (option) {
                case ' ':
                    break;
                case '<':
                    m_Little = true;
                    break;
                case '>':
                    m_Little = false;
                    break;
                case '!': {
                    const int align = ReadNumber(static_cast<int>(NATIVE_ALIGN));
                    if (align <= 0 || (align & (align - 1)) != 0)
                        luaL_error(m_L, "alignment %d is not a power of 2", align);
                    m_Align = static_cast<size_t>(align);
                    break;
                }
                case 'x':
                case 'b':
                case 'B':
                    item = {option, 1};
                    return true;
                case 'h':
                case 'H':
                    item = {option, sizeof(short)};
                    return true;
                case 'l':
                case 'L':
                    item = {option, sizeof(long)};
                    return true;
                case 'T':
                    item = {option, sizeof(size_t)};
                    return true;
                case 'f':
                    item = {option, sizeof(float)};
                    return true;
                case 'd':
                    item = {option, sizeof(double)};
                    return true;
                case 's':
                    item = {option, 0};
                    return true;
                case 'c':
                    item = {option, static_cast<size_t>(ReadNumber(1))};
                    return true;
                case 'i':
                case 'I': {
                    const int size = ReadNumber(static_cast<int>(sizeof(int)));
                    if (size > MAX_INT_SIZE)
                        luaL_error(m_L, "integral size %d is larger than limit of %d", size,
                                   MAX_INT_SIZE);
                    item = {option, static_cast<size_t>(size)};
                    return true;
                }
                default:
                    luaL_argerror(m_L, 1,
                                  lua_pushfstring(m_L, "invalid format option '%c'", option));
            }
        }
        return false;
    }

    bool LittleEndian() const { return m_Little; }

    // Zero bytes that go before `item` when it would start at byte `offset`: numbers are aligned to
    // the smaller of their size and the current alignment, strings and pad bytes never.
    size_t PaddingFor(const Item& item, size_t offset) const {
        if (item.option == 'c' || item.option == 's' || item.size == 0) return 0;
        const size_t align = std::min(item.size, m_Align);
        return (align - offset % align) % align;
    }

private:
    // The decimal number at the read position, or `absent` when none is there.
    int ReadNumber(int absent) {
        if (m_Pos == m_End || !IsDigit(*m_Pos)) return absent;
        int value = 0;
        do {
            const int digit = *m_Pos++ - '0';
            if (value > (INT_MAX - digit) / 10) luaL_error(m_L, "integral size overflow");
            value = value * 10 + digit;
        } while (m_Pos != m_End && IsDigit(*m_Pos));
        return value;
    }

    lua_State* m_L;
    const char* m_Pos = nullptr;
    const char* m_End = nullptr;
    bool m_Little = NATIVE_LITTLE;
    size_t m_Align = 1;
};

bool IsSigned(char option) {
    return option == 'b' || option == 'h' || option == 'l' || option == 'i';
}

// Reverses `bytes` when the wanted byte order is not the machine's (floats are copied natively).
void ToByteOrder(char* bytes, size_t size, bool little) {
    if (little != NATIVE_LITTLE) std::reverse(bytes, bytes + size);
}

// Writes the integer part of `n` as `size` bytes, modulo 2^64; bytes past the eighth repeat the
// sign. NaN and infinities write 0.
void PutInteger(luaL_Buffer* buffer, lua_Number n, size_t size, bool little) {
    uint64_t bits = 0;
    bool negative = false;
    if (std::isfinite(n)) {
        const double whole =
            std::fmod(std::trunc(n), 18446744073709551616.0);  // |whole| < 2^64, exact
        negative = whole < 0;
        bits = negative ? 0 - static_cast<uint64_t>(-whole) : static_cast<uint64_t>(whole);
    }
    char bytes[MAX_INT_SIZE];
    for (size_t i = 0; i < size; ++i)
        bytes[i] = i < 8 ? static_cast<char>(bits >> (8 * i)) : (negative ? '\xff' : '\0');
    if (!little) std::reverse(bytes, bytes + size);
    luaL_addlstring(buffer, bytes, size);
}

// Reads a `size`-byte integer; only the eight low-order bytes carry the value.
lua_Number GetInteger(const char* data, size_t size, bool little, bool isSigned) {
    const size_t used = std::min<size_t>(size, 8);
    uint64_t bits = 0;
    for (size_t i = 0; i < used; ++i) {
        const auto byte = static_cast<unsigned char>(little ? data[i] : data[size - 1 - i]);
        bits |= static_cast<uint64_t>(byte) << (8 * i);
    }
    if (isSigned && used > 0 && used < 8) {
        const uint64_t sign = uint64_t{1} << (8 * used - 1);
        bits = (bits ^ sign) - sign;
    }
    return isSigned ? static_cast<lua_Number>(static_cast<int64_t>(bits))
                    : static_cast<lua_Number>(bits);
}

void PutFloat(luaL_Buffer* buffer, lua_Number n, char option, bool little) {
    char bytes[sizeof(double)];
    size_t size = sizeof(double);
    if (option == 'f') {
        const float f = static_cast<float>(n);
        size = sizeof(float);
        std::memcpy(bytes, &f, size);
    } else {
        std::memcpy(bytes, &n, size);
    }
    ToByteOrder(bytes, size, little);
    luaL_addlstring(buffer, bytes, size);
}

lua_Number GetFloat(const char* data, char option, bool little) {
    char bytes[sizeof(double)];
    if (option == 'f') {
        float f = 0;
        std::memcpy(bytes, data, sizeof(float));
        ToByteOrder(bytes, sizeof(float), little);
        std::memcpy(&f, bytes, sizeof(float));
        return f;
    }
    double d = 0;
    std::memcpy(bytes, data, sizeof(double));
    ToByteOrder(bytes, sizeof(double), little);
    std::memcpy(&d, bytes, sizeof(double));
    return d;
}

// struct.pack(fmt, d1, d2, ...) -> string
int Struct_pack(lua_State* L) {
    FormatReader format(L);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    size_t offset = 0;
    int arg = 2;
    Item item{};
    while (format.Next(item)) {
        const size_t padding = format.PaddingFor(item, offset);
        for (size_t i = 0; i < padding; ++i) luaL_addchar(&buffer, '\0');
        offset += padding;
        switch (item.option) {
            case 'x':
                luaL_addchar(&buffer, '\0');
                break;
            case 'f':
            case 'd':
                PutFloat(&buffer, luaL_checknumber(L, arg++), item.option, format.LittleEndian());
                break;
            case 's': {
                size_t length = 0;
                const char* text = luaL_checklstring(L, arg, &length);
                // An inner zero would end the string early when it is read back.
                luaL_argcheck(L, std::memchr(text, '\0', length) == nullptr, arg,
                              "string contains zeros");
                ++arg;
                luaL_addlstring(&buffer, text, length);
                luaL_addchar(&buffer, '\0');
                item.size = length + 1;
                break;
            }
            case 'c': {
                size_t length = 0;
                const char* text = luaL_checklstring(L, arg, &length);
                if (item.size == 0) item.size = length;
                luaL_argcheck(L, length >= item.size, arg, "string too short");
                luaL_addlstring(&buffer, text, item.size);
                ++arg;
                break;
            }
            default:
                PutInteger(&buffer, luaL_checknumber(L, arg++), item.size, format.LittleEndian());
                break;
        }
        offset += item.size;
    }
    luaL_pushresult(&buffer);
    return 1;
}

// struct.unpack(fmt, s [, i]) -> values..., position after the last byte read
int Struct_unpack(lua_State* L) {
    FormatReader format(L);
    size_t length = 0;
    const char* data = luaL_checklstring(L, 2, &length);
    const lua_Number start = luaL_optnumber(L, 3, 1);
    luaL_argcheck(L, start >= 1, 3, "offset must be 1 or greater");
    // Past-the-end starts are kept (an empty format returns them); any read from there fails.
    size_t pos = static_cast<size_t>(std::min(start, 0x1p53)) - 1;
    const auto available = [&](size_t size) { return pos <= length && size <= length - pos; };
    int results = 0;
    Item item{};
    while (format.Next(item)) {
        pos += format.PaddingFor(item, pos);
        luaL_argcheck(L, available(item.size), 2, "data string too short");
        luaL_checkstack(L, 2, "too many results to unpack");
        switch (item.option) {
            case 'x':
                break;
            case 'f':
            case 'd':
                lua_pushnumber(L, GetFloat(data + pos, item.option, format.LittleEndian()));
                ++results;
                break;
            case 's': {
                const void* end =
                    pos < length ? std::memchr(data + pos, '\0', length - pos) : nullptr;
                luaL_argcheck(L, end != nullptr, 2, "unfinished string in data");
                item.size = static_cast<size_t>(static_cast<const char*>(end) - (data + pos));
                lua_pushlstring(L, data + pos, item.size);
                ++results;
                ++item.size;  // the terminator
                break;
            }
            case 'c': {
                if (item.size == 0) {
                    if (results == 0 || lua_type(L, -1) != LUA_TNUMBER)
                        luaL_error(L, "format `c0' needs a previous size");
                    const lua_Number size = lua_tonumber(L, -1);
                    lua_pop(L, 1);
                    --results;
                    luaL_argcheck(L, size >= 0 && size <= static_cast<lua_Number>(length), 2,
                                  "data string too short");
                    item.size = static_cast<size_t>(size);
                    luaL_argcheck(L, available(item.size), 2, "data string too short");
                }
                lua_pushlstring(L, data + pos, item.size);
                ++results;
                break;
            }
            default:
                lua_pushnumber(L, GetInteger(data + pos, item.size, format.LittleEndian(),
                                             IsSigned(item.option)));
                ++results;
                break;
        }
        pos += item.size;
    }
    lua_pushnumber(L, static_cast<lua_Number>(pos + 1));
    return results + 1;
}

// struct.size(fmt) -> bytes that struct.pack(fmt, ...) produces; `s` and `c0` have no fixed size.
int Struct_size(lua_State* L) {
    FormatReader format(L);
    size_t total = 0;
    Item item{};
    while (format.Next(item)) {
        if (item.option == 's') luaL_argerror(L, 1, "option 's' has no fixed size");
        if (item.option == 'c' && item.size == 0)
            luaL_argerror(L, 1, "option 'c0' has no fixed size");
        const size_t step = format.PaddingFor(item, total) + item.size;
        if (step > MAX_FORMAT_SIZE - total) luaL_error(L, "format size too large");
        total += step;
    }
    lua_pushnumber(L, static_cast<lua_Number>(total));
    return 1;
}

constexpr luaL_Reg FUNCTIONS[] = {
    {"pack", Struct_pack},
    {"unpack", Struct_unpack},
    {"size", Struct_size},
    {nullptr, nullptr},
};

}  // namespace

int luaopen_struct(lua_State* L) {
    luaL_register(L, "struct", FUNCTIONS);
    return 1;
}

}  // namespace keel::luamods
