// ByteBuffer as scripts see it: every write byte for byte, reads back, the end of the data, the
// two modes, Close, argument errors, and buffers shared between C++ and Lua.
#include "shell/net/byte_buffer_lua.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/net/byte_buffer.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace {

using keel::shell::ByteBuffer;
using keel::shell::Bytes;

class ByteBufferLua : public keel::testing::LuaTest {
protected:
    ByteBufferLua() {
        keel::shell::RegisterByteBuffer(L());
        Run(R"(
            function hex(s)
              return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end))
            end
            -- The bytes a fresh buffer holds after `write(buffer)`.
            function written(write)
              local b = ByteBuffer.New()
              write(b)
              return hex(b:ToBytes())
            end
        )");
    }
    std::string Written(const std::string& writes) {
        return Eval<std::string>("written(function(b) " + writes + " end)");
    }
};

TEST_F(ByteBufferLua, WritesAppendTheExactBytes) {
    struct Case {
        const char* writes;
        const char* hex;
    } cases[] = {
        {"b:WriteByte(0xAB)", "ab"},
        {"b:WriteShort(0x1234)", "3412"},
        {"b:WriteShort(65535)", "ffff"},
        {"b:WriteInt(1)", "01000000"},
        {"b:WriteInt(-2)", "feffffff"},
        {"b:WriteLong(-1)", "ffffffffffffffff"},
        {"b:WriteLong(2^40 + 5)", "0500000000010000"},
        {"b:WriteLong(-2^63)", "0000000000000080"},
        {"b:WriteFloat(1.0)", "3f800000"},
        {"b:WriteFloat(-2.5)", "c0200000"},
        {"b:WriteDouble(1.0)", "3ff0000000000000"},
        {"b:WriteString('abc')", "0300616263"},
        {"b:WriteString('')", "0000"},
        {"b:WriteString('\\228\\184\\173\\230\\150\\135')", "0600e4b8ade69687"},  // two Chinese characters
        {"b:WriteString('a\\255')", "040061efbfbd"},  // ill-formed UTF-8 is written as U+FFFD
        {"b:WriteBytes('\\0\\1\\2')", "000102"},
        {"b:WriteBytes('')", ""},
        {"b:WriteBuffer('a\\0b')", "610062"},
        // Numbers become integers by their integer part, wrapped to the field's width.
        {"b:WriteInt(1.9)", "01000000"},
        {"b:WriteInt(-1.9)", "ffffffff"},
        {"b:WriteInt(0xFFFFFFFF)", "ffffffff"},
        {"b:WriteByte(-1)", "ff"},
        {"b:WriteByte(256)", "00"},
        {"b:WriteShort(-1)", "ffff"},
        {"b:WriteLong(2^64 + 2^12)", "0010000000000000"},
        {"b:WriteInt(0/0)", "00000000"},
        // One message: elements follow each other with nothing between them.
        {"b:WriteByte(7) b:WriteString('hi') b:WriteInt(3) b:WriteDouble(1)",
         "0702006869030000003ff0000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes);
        EXPECT_EQ(Written(c.writes), c.hex);
    }
}

TEST_F(ByteBufferLua, ReadsGiveBackWhatWasWritten) {
    Run(R"(
        local w = ByteBuffer.New()
        w:WriteByte(200) w:WriteShort(54321) w:WriteInt(-123456789) w:WriteLong(-2^53)
        w:WriteFloat(0.1) w:WriteDouble(-1/3) w:WriteString('héllo') w:WriteString('')
        w:WriteBuffer('tail\0!')
        local r = ByteBuffer.New(w:ToBytes())
        got = {r:ReadByte(), r:ReadShort(), r:ReadInt(), r:ReadLong(), r:ReadFloat(),
               r:ReadDouble(), r:ReadString(), r:ReadString(), r:ReadBuffer(), r:ReadBytes()}
        length = r:GetLength()
    )");
    EXPECT_EQ(Eval<double>("got[1]"), 200);
    EXPECT_EQ(Eval<double>("got[2]"), 54321);
    EXPECT_EQ(Eval<double>("got[3]"), -123456789);
    EXPECT_EQ(Eval<double>("got[4]"), -9007199254740992.0);
    EXPECT_EQ(Eval<double>("got[5]"), static_cast<double>(0.1f));
    EXPECT_EQ(Eval<double>("got[6]"), -1.0 / 3);
    EXPECT_EQ(Eval<std::string>("got[7]"), "h\xc3\xa9llo");
    EXPECT_EQ(Eval<std::string>("got[8]"), "");
    EXPECT_EQ(Eval<std::string>("got[9]"), std::string("tail\0!", 6));
    EXPECT_EQ(Eval<std::string>("got[10]"), "");  // nothing is left after ReadBuffer
    EXPECT_EQ(Eval<double>("length"), 1 + 2 + 4 + 8 + 4 + 8 + 8 + 2 + 6);
}

TEST_F(ByteBufferLua, ReadsOfTheSpecialCases) {
    EXPECT_EQ(Eval<double>("ByteBuffer.New('\\255\\255'):ReadShort()"), 65535);  // not -1
    EXPECT_EQ(Eval<double>("ByteBuffer.New('\\255\\255\\255\\255'):ReadInt()"), -1);
    EXPECT_EQ(Eval<double>("ByteBuffer.New(string.rep('\\255', 8)):ReadLong()"), -1);
    EXPECT_EQ(Eval<double>("ByteBuffer.New('\\63\\128\\0\\0'):ReadFloat()"), 1.0);
    // A count larger than the bytes left decodes what remains; malformed UTF-8 reads as U+FFFD.
    EXPECT_EQ(Eval<std::string>("ByteBuffer.New('\\9\\0ab'):ReadString()"), "ab");
    EXPECT_EQ(Eval<std::string>("hex(ByteBuffer.New('\\2\\0a\\200'):ReadString())"), "61efbfbd");
    // Over 10 bytes: after ReadInt, ReadBytes is the last 6; the length stays 10.
    Run(R"(
        local r = ByteBuffer.New('0123456789')
        r:ReadInt()
        rest, length, atEnd = r:ReadBytes(), r:GetLength(), r:ReadBytes()
    )");
    EXPECT_EQ(Eval<std::string>("rest"), "456789");
    EXPECT_EQ(Eval<double>("length"), 10);
    EXPECT_EQ(Eval<std::string>("atEnd"), "");
}

TEST_F(ByteBufferLua, ReadingPastTheEndRaisesTheScriptError) {
    for (const char* read : {"ByteBuffer.New(''):ReadByte()", "ByteBuffer.New('\\1'):ReadShort()",
                             "ByteBuffer.New('\\1\\2\\3'):ReadInt()",
                             "ByteBuffer.New('1234567'):ReadLong()",
                             "ByteBuffer.New('123'):ReadFloat()",
                             "ByteBuffer.New('1234567'):ReadDouble()",
                             "ByteBuffer.New('\\1'):ReadString()"}) {
        SCOPED_TRACE(read);
        EXPECT_EQ(ErrorOf(read), "test:1: ByteBuffer: read past the end of the data");
    }
    // A script catches it like any other error and the buffer stays usable.
    Run(R"(
        local r = ByteBuffer.New('\7')
        ok, message = pcall(r.ReadInt, r)
        after = r:GetLength()
    )");
    EXPECT_FALSE(Eval<bool>("ok"));
    EXPECT_EQ(Eval<std::string>("message"), "ByteBuffer: read past the end of the data");
    EXPECT_EQ(Eval<double>("after"), 1);
}

TEST_F(ByteBufferLua, ModesAndClose) {
    // nil is an absent array: a write-mode buffer. ToBytes may be called again.
    Run(R"(
        local w = ByteBuffer.New(nil)
        w:WriteShort(1) w:Flush()
        first = w:ToBytes()
        w:WriteByte(2)
        second = w:ToBytes()
    )");
    EXPECT_EQ(Eval<std::string>("hex(first)"), "0100");
    EXPECT_EQ(Eval<std::string>("hex(second)"), "010002");

    const std::string notWritable = "test:1: ByteBuffer: the buffer is not writable";
    const std::string notReadable = "test:1: ByteBuffer: the buffer is not readable";
    EXPECT_EQ(ErrorOf("ByteBuffer.New('x'):WriteByte(1)"), notWritable);
    EXPECT_EQ(ErrorOf("ByteBuffer.New('x'):WriteString('a')"), notWritable);
    EXPECT_EQ(ErrorOf("ByteBuffer.New('x'):ToBytes()"), notWritable);
    EXPECT_EQ(ErrorOf("ByteBuffer.New('x'):Flush()"), notWritable);
    EXPECT_EQ(ErrorOf("ByteBuffer.New():ReadByte()"), notReadable);
    EXPECT_EQ(ErrorOf("ByteBuffer.New():ReadBytes()"), notReadable);

    Run("closed = ByteBuffer.New('abc') closed:Close()");
    EXPECT_EQ(Eval<double>("closed:GetLength()"), 0);
    EXPECT_EQ(ErrorOf("closed:ReadByte()"), "test:1: ByteBuffer: the buffer is closed");
    EXPECT_EQ(ErrorOf("closed:Close()"), "test:1: ByteBuffer: the buffer is closed");
    EXPECT_EQ(ErrorOf("local w = ByteBuffer.New() w:Close() w:WriteByte(1)"),
              "test:1: ByteBuffer: the buffer is closed");
}

TEST_F(ByteBufferLua, ArgumentErrors) {
    for (const char* call : {"ByteBuffer.New(5)", "ByteBuffer.New('a', 'b')", "ByteBuffer.New({})"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(ErrorOf(call), "test:1: invalid arguments to method: ByteBuffer.New");
    }
    EXPECT_EQ(ErrorOf("ByteBuffer.New():WriteString(nil)"),
              "test:1: bad argument #2 to 'WriteString' (string expected, got nil)");
    EXPECT_EQ(ErrorOf("ByteBuffer.New():WriteInt('7')"),
              "test:1: bad argument #2 to 'WriteInt' (number expected, got string)");
    EXPECT_EQ(ErrorOf("ByteBuffer.New():WriteBytes()"),
              "test:1: bad argument #2 to 'WriteBytes' (string expected, got no value)");
    EXPECT_EQ(ErrorOf("ByteBuffer.ReadByte({})"),
              "test:1: bad argument #1 to 'ReadByte' (ByteBuffer expected, got table)");
    EXPECT_EQ(ErrorOf("ByteBuffer.New():WriteString(string.rep('x', 65536))"),
              "test:1: ByteBuffer: text too long to write");
}

TEST_F(ByteBufferLua, BuffersAreSharedWithCpp) {
    // A received payload pushed by C++ is read from Lua...
    auto received = std::make_shared<ByteBuffer>(Bytes{0xE9, 0x03, 0x02, 0x00, 'o', 'k'});
    keel::luahost::Push(L(), received);
    lua_setglobal(L(), "msg");
    EXPECT_EQ(Eval<double>("msg:ReadShort()"), 1001);
    EXPECT_EQ(Eval<std::string>("msg:ReadString()"), "ok");
    EXPECT_TRUE(Eval<bool>("rawequal(msg, (function() return msg end)())"));

    // ...and a message composed in Lua is taken by C++, still alive after Lua lets it go.
    Run("out = ByteBuffer.New() out:WriteInt(42)");
    lua_getglobal(L(), "out");
    auto out = keel::luahost::CheckShared<ByteBuffer>(L(), -1);
    lua_pop(L(), 1);
    Run("out = nil collectgarbage()");
    EXPECT_EQ(out->ToBytes(), (Bytes{42, 0, 0, 0}));
}

}  // namespace
