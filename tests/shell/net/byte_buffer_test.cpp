// ByteBuffer: the wire encodings byte for byte, read-back of every element, the ends of the
// data, modes and Close.
#include "shell/net/byte_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using keel::shell::ByteBuffer;
using keel::shell::ByteBufferError;
using keel::shell::Bytes;

namespace {

Bytes Written(void (*write)(ByteBuffer&)) {
    ByteBuffer b;
    write(b);
    return b.ToBytes();
}

// The message of the ByteBufferError `call` throws, or "" when it throws none.
template <class F>
std::string ErrorOf(F call) {
    try {
        call();
    } catch (const ByteBufferError& e) {
        return e.what();
    }
    return "";
}

const std::string PAST_END = "ByteBuffer: read past the end of the data";
const std::string CLOSED = "ByteBuffer: the buffer is closed";

}  // namespace

TEST(ByteBuffer, Examples) {
    ByteBuffer out;
    out.WriteShort(1001);
    out.WriteString("hello");
    out.WriteFloat(1.5f);
    ByteBuffer in(out.ToBytes());
    EXPECT_EQ(in.ReadShort(), 1001);
    EXPECT_EQ(in.ReadString(), "hello");
    EXPECT_EQ(in.ReadFloat(), 1.5f);
    EXPECT_EQ(in.GetLength(), 2 + 7 + 4);
}

TEST(ByteBuffer, EncodesEachElementOnTheWire) {
    struct Case {
        const char* name;
        void (*write)(ByteBuffer&);
        Bytes bytes;
    };
    const Case cases[] = {
        {"byte", [](ByteBuffer& b) { b.WriteByte(0xAB); }, {0xAB}},
        {"short 0x1234", [](ByteBuffer& b) { b.WriteShort(0x1234); }, {0x34, 0x12}},
        {"int 1", [](ByteBuffer& b) { b.WriteInt(1); }, {0x01, 0x00, 0x00, 0x00}},
        {"int -2", [](ByteBuffer& b) { b.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int 0x01020304", [](ByteBuffer& b) { b.WriteInt(0x01020304); }, {4, 3, 2, 1}},
        {"long -1", [](ByteBuffer& b) { b.WriteLong(-1); }, Bytes(8, 0xFF)},
        {"long 0x0102030405060708",
         [](ByteBuffer& b) { b.WriteLong(0x0102030405060708); },
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"float 1.0", [](ByteBuffer& b) { b.WriteFloat(1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
        {"float -2.5", [](ByteBuffer& b) { b.WriteFloat(-2.5f); }, {0xC0, 0x20, 0x00, 0x00}},
        {"double 1.0",
         [](ByteBuffer& b) { b.WriteDouble(1.0); },
         {0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"text abc", [](ByteBuffer& b) { b.WriteString("abc"); }, {0x03, 0x00, 'a', 'b', 'c'}},
        {"empty text", [](ByteBuffer& b) { b.WriteString(""); }, {0x00, 0x00}},
        {"two Chinese characters",
         [](ByteBuffer& b) { b.WriteString("\u4F60\u597D"); },
         {0x06, 0x00, 0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD}},
        {"ill-formed text",
         [](ByteBuffer& b) { b.WriteString("a\xFF"); },
         {0x04, 0x00, 'a', 0xEF, 0xBF, 0xBD}},
        {"bytes",
         [](ByteBuffer& b) {
             b.WriteBytes(Bytes{1, 2, 3});
         },
         {1, 2, 3}},
        {"empty bytes", [](ByteBuffer& b) { b.WriteBytes(Bytes{}); }, {}},
        {"byte string",
         [](ByteBuffer& b) { b.WriteBuffer(std::string("\0x\xFF", 3)); },
         {0x00, 'x', 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.write), c.bytes);
    }
}

TEST(ByteBuffer, ReadsBackEveryElementInOrder) {
    const std::string binary("\0\x01\xFE\xFF", 4);
    ByteBuffer out;
    out.WriteByte(255);
    out.WriteShort(65535);
    out.WriteInt(std::numeric_limits<int32_t>::min());
    out.WriteLong(std::numeric_limits<int64_t>::max());
    out.WriteFloat(-0.0f);
    out.WriteDouble(3.141592653589793);
    out.WriteDouble(std::numeric_limits<double>::infinity());
    out.WriteString("\u4E2D\u6587 and ascii");
    out.WriteString("");
    out.WriteBuffer(binary);

    ByteBuffer in(out.ToBytes());
    EXPECT_EQ(in.ReadByte(), 255);
    EXPECT_EQ(in.ReadShort(), 65535);
    EXPECT_EQ(in.ReadInt(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(in.ReadLong(), std::numeric_limits<int64_t>::max());
    const float negativeZero = in.ReadFloat();
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(in.ReadDouble(), 3.141592653589793);
    EXPECT_EQ(in.ReadDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(in.ReadString(), "\u4E2D\u6587 and ascii");
    EXPECT_EQ(in.ReadString(), "");
    EXPECT_EQ(in.ReadBuffer(), binary);
    EXPECT_EQ(in.ReadBytes(), Bytes{});
}

TEST(ByteBuffer, ReadShortIsUnsigned) {
    ByteBuffer in(Bytes{0xFF, 0xFF});
    EXPECT_EQ(in.ReadShort(), 65535);
}

TEST(ByteBuffer, ReadBytesTakesTheRestAndLengthIgnoresPosition) {
    ByteBuffer in(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(in.ReadInt(), 0x04030201);
    EXPECT_EQ(in.ReadBytes(), (Bytes{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(in.GetLength(), 10);
    EXPECT_EQ(in.ReadBytes(), Bytes{});
    EXPECT_EQ(in.ReadBuffer(), "");
}

TEST(ByteBuffer, FixedWidthReadsPastTheEndFail) {
    struct Case {
        const char* name;
        Bytes data;
        void (*read)(ByteBuffer&);
    };
    const Case cases[] = {
        {"byte of nothing", {}, [](ByteBuffer& b) { b.ReadByte(); }},
        {"short of 1", {1}, [](ByteBuffer& b) { b.ReadShort(); }},
        {"int of 3", {1, 2, 3}, [](ByteBuffer& b) { b.ReadInt(); }},
        {"long of 7", Bytes(7, 0), [](ByteBuffer& b) { b.ReadLong(); }},
        {"float of 3", {1, 2, 3}, [](ByteBuffer& b) { b.ReadFloat(); }},
        {"double of 7", Bytes(7, 0), [](ByteBuffer& b) { b.ReadDouble(); }},
        {"text count of 1", {1}, [](ByteBuffer& b) { b.ReadString(); }},
        {"second int of 6", {1, 2, 3, 4, 5, 6}, [](ByteBuffer& b) { b.ReadInt(), b.ReadInt(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer in(c.data);
        EXPECT_EQ(ErrorOf([&] { c.read(in); }), PAST_END);
    }
}

TEST(ByteBuffer, ReadStringDecodesWhatRemainsOfAShortText) {
    ByteBuffer in(Bytes{0x0A, 0x00, 'a', 'b', 'c'});
    EXPECT_EQ(in.ReadString(), "abc");
    EXPECT_EQ(in.ReadBytes(), Bytes{});

    ByteBuffer empty(Bytes{0xFF, 0xFF});  // count 65535, nothing behind it
    EXPECT_EQ(empty.ReadString(), "");
}

TEST(ByteBuffer, ReadStringReplacesMalformedUtf8) {
    // A truncated three-byte sequence, then a lone continuation byte.
    ByteBuffer in(Bytes{0x06, 0x00, 'x', 0xE4, 0xBD, 'y', 0x80, 'z'});
    EXPECT_EQ(in.ReadString(), "x\uFFFDy\uFFFDz");
}

TEST(ByteBuffer, WriteStringRefusesTextsTooLongForTheCount) {
    ByteBuffer out;
    out.WriteString(std::string(65535, 'a'));
    EXPECT_EQ(out.GetLength(), 2 + 65535);
    EXPECT_EQ(ErrorOf([&] { out.WriteString(std::string(65536, 'a')); }),
              "ByteBuffer: text too long to write");
    EXPECT_EQ(out.GetLength(), 2 + 65535) << "a refused text leaves nothing behind";
}

TEST(ByteBuffer, AbsentDataGivesAWriteBuffer) {
    ByteBuffer b(std::nullopt);
    b.WriteInt(7);
    EXPECT_EQ(b.ToBytes(), (Bytes{7, 0, 0, 0}));
}

TEST(ByteBuffer, ToBytesCopiesAndCanBeRepeated) {
    ByteBuffer b;
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_EQ(b.ToBytes(), Bytes{});
    b.WriteShort(0x0102);
    b.Flush();
    const Bytes first = b.ToBytes();
    EXPECT_EQ(first, (Bytes{2, 1}));
    EXPECT_EQ(b.ToBytes(), first);
    b.WriteByte(3);
    EXPECT_EQ(b.ToBytes(), (Bytes{2, 1, 3}));
    EXPECT_EQ(b.GetLength(), 3);
}

TEST(ByteBuffer, EachModeRefusesTheOthersOperations) {
    ByteBuffer reader(Bytes{1, 2, 3, 4});
    for (auto write :
         {+[](ByteBuffer& b) { b.WriteByte(1); }, +[](ByteBuffer& b) { b.WriteString("a"); },
          +[](ByteBuffer& b) { b.WriteBytes(Bytes{}); }, +[](ByteBuffer& b) { b.ToBytes(); },
          +[](ByteBuffer& b) { b.Flush(); }}) {
        EXPECT_EQ(ErrorOf([&] { write(reader); }), "ByteBuffer: the buffer is not writable");
    }
    EXPECT_EQ(reader.ReadInt(), 0x04030201) << "refused writes leave the data alone";

    ByteBuffer writer;
    writer.WriteInt(1);
    for (auto read : {+[](ByteBuffer& b) { b.ReadByte(); }, +[](ByteBuffer& b) { b.ReadString(); },
                      +[](ByteBuffer& b) { b.ReadBytes(); }}) {
        EXPECT_EQ(ErrorOf([&] { read(writer); }), "ByteBuffer: the buffer is not readable");
    }
}

TEST(ByteBuffer, CloseReleasesEverything) {
    ByteBuffer writer;
    writer.WriteLong(1);
    writer.Close();
    EXPECT_EQ(writer.GetLength(), 0);
    EXPECT_EQ(ErrorOf([&] { writer.WriteByte(1); }), CLOSED);
    EXPECT_EQ(ErrorOf([&] { writer.ToBytes(); }), CLOSED);
    EXPECT_EQ(ErrorOf([&] { writer.Close(); }), CLOSED);

    ByteBuffer reader(Bytes{1, 2});
    reader.Close();
    EXPECT_EQ(reader.GetLength(), 0);
    EXPECT_EQ(ErrorOf([&] { reader.ReadByte(); }), CLOSED);
    EXPECT_EQ(ErrorOf([&] { reader.ReadBytes(); }), CLOSED);
    EXPECT_EQ(ErrorOf([&] { reader.Close(); }), CLOSED);
}
