// The `struct` Lua module run in a bare LuaJIT state: examples, byte-exact encodings, unpacking,
// round trips of every letter, sizes, alignment and the errors of malformed input.
#include "platform/luamods/struct_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <lua.hpp>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

class StructModule : public ::testing::Test {
protected:
    StructModule() : L(luaL_newstate()) {
        luaL_openlibs(L);
        keel::luamods::luaopen_struct(L);
        lua_pop(L, 1);
    }
    ~StructModule() override { lua_close(L); }

    // Runs `chunk` and returns its first result converted with tostring; fails on a Lua error.
    std::string Eval(const std::string& chunk) {
        const std::string wrapped = "return tostring((function() " + chunk + " end)())";
        if (luaL_dostring(L, wrapped.c_str()) != 0) {
            ADD_FAILURE() << chunk << "\n  raised: " << lua_tostring(L, -1);
            lua_settop(L, 0);
            return {};
        }
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_settop(L, 0);
        return result;
    }

    // Runs `chunk`, which must raise a Lua error, and returns the error message.
    std::string ErrorOf(const std::string& chunk) {
        if (luaL_dostring(L, chunk.c_str()) == 0) {
            ADD_FAILURE() << chunk << "\n  raised no error";
            lua_settop(L, 0);
            return {};
        }
        std::string message = lua_tostring(L, -1);
        lua_settop(L, 0);
        return message;
    }

    lua_State* L;
};

struct Case {
    std::string chunk;
    std::string expected;
};

// Native byte image of a value, as the machine stores it.
template <typename T>
std::string NativeBytes(T value) {
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

TEST_F(StructModule, DocumentedExamples) {
    // A string with its length in its first byte; the length is not returned.
    EXPECT_EQ(Eval("local x = struct.pack('Bc0', #'hello', 'hello') return x"), "\x05hello");
    EXPECT_EQ(Eval("local s, n = struct.unpack('Bc0', '\\5hello!') return s .. ',' .. n"),
              "hello,7");
    // A fixed-width field of 10 characters padded with blanks.
    EXPECT_EQ(Eval("return struct.pack('c10', 'abc' .. string.rep(' ', 10))"), "abc       ");
    // struct Str { char b; int i[4]; } with 4-byte ints, little endian.
    EXPECT_EQ(Eval("return struct.size('<!4biiii')"), "20");
    // Reading doubles until a zero marks the end.
    EXPECT_EQ(Eval(R"(
        local s = struct.pack('dddd', 1.5, -2, 8, 0)
        local a, i = {}, 1
        while true do
            local d
            d, i = struct.unpack('d', s, i)
            if d == 0 then break end
            a[#a + 1] = d
        end
        return table.concat(a, ',') .. ';' .. i)"),
              "1.5,-2,8;33");
    EXPECT_EQ(Eval("return struct.size('i')"), std::to_string(sizeof(int)));
    EXPECT_EQ(Eval("return require('struct') == struct and package.loaded.struct == struct"),
              "true");
}

TEST_F(StructModule, PacksKnownBytes) {
    const std::vector<Case> cases = {
        {"struct.pack('<i4', 1)", "\x01\0\0\0"s},
        {"struct.pack('>i4', 1)", "\0\0\0\x01"s},
        {"struct.pack('>h', -2)", "\xff\xfe"s},
        {"struct.pack('<H', 0xBEEF)", "\xef\xbe"s},
        {"struct.pack('b', -1)", "\xff"s},
        {"struct.pack('B', 255)", "\xff"s},
        {"struct.pack('B', 256)", "\0"s},
        {"struct.pack('<I4', 2^32 + 5)", "\x05\0\0\0"s},
        {"struct.pack('<i4', -1.9)", "\xff\xff\xff\xff"s},
        {"struct.pack('<i4', 0/0)", "\0\0\0\0"s},
        {"struct.pack('>I3', 0x010203)", "\x01\x02\x03"s},
        {"struct.pack('<i3', -2)", "\xfe\xff\xff"s},
        {"struct.pack('<i12', -2)", "\xfe" + std::string(11, '\xff')},
        {"struct.pack('>I10', 1)", std::string(9, '\0') + "\x01"},
        {"struct.pack('<I8', 2^53)", "\0\0\0\0\0\0\x20\0"s},
        {"struct.pack('<i8', -2^63)", "\0\0\0\0\0\0\0\x80"s},
        {"struct.pack('i0', 5)", ""},
        {"struct.pack('>f', 1)", "\x3f\x80\0\0"s},
        {"struct.pack('<f', -2)", "\0\0\0\xc0"s},
        {"struct.pack('>d', 1)", "\x3f\xf0\0\0\0\0\0\0"s},
        {"struct.pack('<d', 0.5)", "\0\0\0\0\0\0\xe0\x3f"s},
        {"struct.pack('s', 'hi')", "hi\0"s},
        {"struct.pack('s', '')", "\0"s},
        {"struct.pack('c5', 'abcdefg')", "abcde"},
        {"struct.pack('c', 'xy')", "x"},
        {"struct.pack('c0', 'xyz')", "xyz"},
        {"struct.pack('c0', '')", ""},
        {"struct.pack(' x b  x ', 7)", "\0\x07\0"s},
        {"struct.pack('')", ""},
        // Mixed byte orders in one format.
        {"struct.pack('<h>h<h', 1, 1, 1)", "\x01\0\0\x01\x01\0"s},
        // Alignment: numbers go to a multiple of min(size, alignment) from the start.
        {"struct.pack('<!4 b i4', 1, 2)", "\x01\0\0\0\x02\0\0\0"s},
        {"struct.pack('<!2 b i4', 1, 2)", "\x01\0\x02\0\0\0"s},
        {"struct.pack('<!4 b h', 1, 2)", "\x01\0\x02\0"s},
        {"struct.pack('<!4 h b', 1, 2)", "\x01\0\x02"s},
        {"struct.pack('<!8 b d', 1, 0)", "\x01" + std::string(15, '\0')},
        {"struct.pack('<!8 b f', 1, 0)", "\x01" + std::string(7, '\0')},
        {"struct.pack('<!4 b >i4', 1, 2)", "\x01\0\0\0\0\0\0\x02"s},
        {"struct.pack('<!4 b !1 i4', 1, 2)", "\x01\x02\0\0\0"s},
        {"struct.pack('<!4 b i4 !2 b i4', 1, 2, 3, 4)", "\x01\0\0\0\x02\0\0\0\x03\0\x04\0\0\0"s},
        {"struct.pack('<!4 b x i2', 1, 2)", "\x01\0\x02\0"s},
        // Strings and pad bytes are never aligned.
        {"struct.pack('<!4 b c3 b s b', 1, 'abc', 2, '', 3)",
         "\x01"
         "abc\x02\0\x03"s},
        {"struct.pack('<!8 b i16', 1, -1)",
         "\x01" + std::string(7, '\0') + std::string(16, '\xff')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(Eval("return " + c.chunk), c.expected);
    }
}

TEST_F(StructModule, NativeOrderSizesAndAlignment) {
    EXPECT_EQ(Eval("return struct.pack('i', 0x01020304)"), NativeBytes<int>(0x01020304));
    EXPECT_EQ(Eval("return struct.pack('h', -3)"), NativeBytes<short>(-3));
    EXPECT_EQ(Eval("return struct.pack('L', 0x0102)"), NativeBytes<unsigned long>(0x0102));
    EXPECT_EQ(Eval("return struct.pack('T', 77)"), NativeBytes<size_t>(77));
    EXPECT_EQ(Eval("return struct.pack('d', 1.25)"), NativeBytes<double>(1.25));
    EXPECT_EQ(Eval("return struct.pack('f', 1.25)"), NativeBytes<float>(1.25f));
    // `!` alone aligns as the C compiler lays out a struct.
    struct CharDouble {
        char c;
        double d;
    };
    struct CharShortInt {
        char c;
        short s;
        int i;
    };
    EXPECT_EQ(Eval("return struct.size('! b d')"), std::to_string(sizeof(CharDouble)));
    EXPECT_EQ(Eval("return struct.size('!bhi')"), std::to_string(sizeof(CharShortInt)));
}

TEST_F(StructModule, UnpacksValuesAndNextPosition) {
    const std::vector<Case> cases = {
        {"struct.unpack('<i2', '\\255\\255')", "-1,3"},
        {"struct.unpack('<I2', '\\255\\255')", "65535,3"},
        {"struct.unpack('>h', '\\1\\2')", "258,3"},
        {"struct.unpack('<H', '\\1\\2')", "513,3"},
        {"struct.unpack('b', '\\1\\2\\3', 2)", "2,3"},
        {"struct.unpack('b', '\\1\\2\\3', 3.7)", "3,4"},
        {"struct.unpack('bB', '\\128\\128')", "-128,128,3"},
        {"struct.unpack('<!4 b i4', '\\1\\0\\0\\0\\2\\0\\0\\0')", "1,2,9"},
        {"struct.unpack('<i3', '\\254\\255\\255')", "-2,4"},
        {"struct.unpack('<I3', '\\254\\255\\255')", "16777214,4"},
        {"struct.unpack('<i12', '\\254' .. ('\\255'):rep(11))", "-2,13"},
        {"struct.unpack('>I10', ('\\0'):rep(9) .. '\\1')", "1,11"},
        {"struct.unpack('<I8', '\\0\\0\\0\\0\\0\\0\\32\\0')", "9.007199254741e+15,9"},
        {"struct.unpack('>f', '\\63\\128\\0\\0')", "1,5"},
        {"struct.unpack('<d', '\\0\\0\\0\\0\\0\\0\\224\\63')", "0.5,9"},
        {"struct.unpack('i0 b', '\\9')", "0,9,2"},
        {"struct.unpack('Bc0 b', '\\3abc\\7')", "abc,7,6"},
        {"struct.unpack('<i2 c0', '\\0\\0')", ",3"},
        {"struct.unpack('s b', 'hi\\0\\5')", "hi,5,5"},
        {"struct.unpack('s', '\\0')", ",2"},
        {"struct.unpack('c2 c', 'abc')", "ab,c,4"},
        {"struct.unpack('x b', '\\0\\9')", "9,3"},
        {"struct.unpack(' ', 'abc', 3)", "3"},
        {"struct.unpack('', 'abc', 10)", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(Eval("return table.concat({" + c.chunk + "}, ',')"), c.expected);
    }
}

TEST_F(StructModule, EveryLetterRoundTrips) {
    // Each row: format, then the values; pack, unpack and compare, and check the sizes agree.
    EXPECT_EQ(Eval(R"(
        local rows = {
            {'b', -128}, {'b', 127}, {'B', 0}, {'B', 255},
            {'h', -32768}, {'H', 65535}, {'<h', 1234}, {'>H', 4321},
            {'i', -2147483648}, {'I', 4294967295}, {'i2', -300}, {'I1', 200},
            {'l', -123456}, {'L', 123456}, {'T', 2^31},
            {'<i8', -2^53}, {'>I8', 2^53}, {'<i8', -1}, {'i16', -5}, {'I32', 7}, {'>i5', -2^39},
            {'<f', 0.25}, {'>f', -2^100}, {'f', 1/0}, {'d', math.pi}, {'>d', -1/0}, {'<d', 1e-300},
            {'s', 'hello'}, {'s', ''}, {'c3', 'a\0b'}, {'c', 'z'}, {'x'},
            {'<!4 b i4 h d', 1, -2, 3, 4.5}, {'>!8 B c3 i8 f s', 9, 'xyz', 2^40, 0.5, 'end'},
            {'! b d b i b h b T', 1, 2.5, 3, 4, 5, 6, 7, 8},
        }
        for _, row in ipairs(rows) do
            local fmt = row[1]
            local packed = struct.pack(fmt, unpack(row, 2))
            local out = {struct.unpack(fmt, packed)}
            local nextPos = table.remove(out)
            if nextPos ~= #packed + 1 then return fmt .. ': next position ' .. nextPos end
            if #out ~= #row - 1 then return fmt .. ': ' .. #out .. ' values' end
            for i = 2, #row do
                if out[i - 1] ~= row[i] then return fmt .. ': value ' .. tostring(out[i - 1]) end
            end
            if not fmt:find('s') and struct.size(fmt) ~= #packed then
                return fmt .. ': size ' .. struct.size(fmt)
            end
        end
        local nan = struct.unpack('d', struct.pack('d', 0/0))
        if nan == nan then return 'NaN did not survive' end
        local long = ('q'):rep(70000)
        local s = struct.unpack('<I4c0', struct.pack('<I4c0', #long, long))
        if s ~= long then return 'long c0 string' end
        return 'ok')"),
              "ok");
}

TEST_F(StructModule, SizesOfFormats) {
    const std::vector<Case> cases = {
        {"", "0"},
        {"  ", "0"},
        {"<>!4", "0"},
        {"bBx", "3"},
        {"h", std::to_string(sizeof(short))},
        {"H", std::to_string(sizeof(short))},
        {"l", std::to_string(sizeof(long))},
        {"L", std::to_string(sizeof(long))},
        {"T", std::to_string(sizeof(size_t))},
        {"I", std::to_string(sizeof(int))},
        {"i7", "7"},
        {"I32", "32"},
        {"f", "4"},
        {"d", "8"},
        {"c", "1"},
        {"c10", "10"},
        {"!4 b i4", "8"},
        {"!4 b i2", "4"},
        {"!4 b i4 b", "9"},
        {"!2 b d", "10"},
        {"!16 b d", "16"},
        {"!16 b i16", "32"},
        {"!4 b c3 i2", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(Eval("return struct.size('" + c.chunk + "')"), c.expected);
    }
}

TEST_F(StructModule, MalformedInputRaisesLuaErrors) {
    const std::vector<Case> cases = {
        // Format strings.
        {"struct.pack('i33', 1)", "integral size 33 is larger than limit of 32"},
        {"struct.size('I99')", "integral size 99 is larger than limit of 32"},
        {"struct.size('c99999999999')", "integral size overflow"},
        {"struct.size('!2147483648')", "integral size overflow"},
        {"struct.size('!3')", "alignment 3 is not a power of 2"},
        {"struct.size('!0')", "alignment 0 is not a power of 2"},
        {"struct.pack('z')", "bad argument #1 to 'pack' (invalid format option 'z')"},
        {"struct.unpack('b4', '\\1\\2')",
         "bad argument #1 to 'unpack' (invalid format option '4')"},
        {"struct.size('=i')", "bad argument #1 to 'size' (invalid format option '=')"},
        {"struct.size('b\\0')", "invalid format option '"},
        {"struct.size('s')", "bad argument #1 to 'size' (option 's' has no fixed size)"},
        {"struct.size('b c0')", "bad argument #1 to 'size' (option 'c0' has no fixed size)"},
        {"struct.size(('c2147483647'):rep(4200000))", "format size too large"},
        {"struct.pack(nil)", "bad argument #1 to 'pack' (string expected, got nil)"},
        // Short or bad data.
        {"struct.unpack('i4', 'abc')", "bad argument #2 to 'unpack' (data string too short)"},
        {"struct.unpack('b', 'abc', 4)", "bad argument #2 to 'unpack' (data string too short)"},
        {"struct.unpack('b', 'abc', 2^60)", "bad argument #2 to 'unpack' (data string too short)"},
        {"struct.unpack('x', '')", "bad argument #2 to 'unpack' (data string too short)"},
        {"struct.unpack('c4', 'abc')", "bad argument #2 to 'unpack' (data string too short)"},
        {"struct.unpack('c2147483647', 'abc')", "data string too short"},
        {"struct.unpack('!4 b i4', '\\1\\0\\0\\0')", "data string too short"},
        {"struct.unpack('i32', ('\\0'):rep(31))", "data string too short"},
        {"struct.unpack('Bc0', '\\5abc')", "data string too short"},
        {"struct.unpack('<i4 c0', '\\255\\255\\255\\255abc')", "data string too short"},
        {"struct.unpack('<d c0', struct.pack('<d', 1e300) .. 'abc')", "data string too short"},
        {"struct.unpack('<d c0', struct.pack('<d', 0/0) .. 'abc')", "data string too short"},
        {"struct.unpack('b', 'abc', 0)",
         "bad argument #3 to 'unpack' (offset must be 1 or greater)"},
        {"struct.unpack('b', 'abc', -1)", "offset must be 1 or greater"},
        {"struct.unpack('b', 'abc', 0/0)", "offset must be 1 or greater"},
        {"struct.unpack('c0', 'abc')", "format `c0' needs a previous size"},
        {"struct.unpack('c1 c0', '5abcde')", "format `c0' needs a previous size"},
        {"struct.unpack('s', 'abc')", "bad argument #2 to 'unpack' (unfinished string in data)"},
        {"struct.unpack('s', 'abc', 4)", "bad argument #2 to 'unpack' (unfinished string in data)"},
        {"struct.unpack(('b'):rep(20000), ('\\0'):rep(20000))", "too many results to unpack"},
        {"struct.unpack('b', nil)", "bad argument #2 to 'unpack' (string expected, got nil)"},
        // Missing or wrong values to pack.
        {"struct.pack('c5', 'abc')", "bad argument #2 to 'pack' (string too short)"},
        {"struct.pack('b i', 1)", "bad argument #3 to 'pack' (number expected, got no value)"},
        {"struct.pack('c', {})", "bad argument #2 to 'pack' (string expected, got table)"},
        {"struct.pack('s', nil)", "bad argument #2 to 'pack' (string expected, got nil)"},
        {"struct.pack('b s', 1, 'a\\0b')", "bad argument #3 to 'pack' (string contains zeros)"},
        {"struct.pack('d', 'x')", "bad argument #2 to 'pack' (number expected, got string)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_NE(ErrorOf(c.chunk).find(c.expected), std::string::npos)
            << "message: " << ErrorOf(c.chunk);
    }
}

}  // namespace
