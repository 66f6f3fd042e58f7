#pragma once
// ByteBuffer: the binary reader and writer of game-server messages. Scripts compose every
// outgoing message in one and read every incoming payload from one, field by field in order.
//
//   ByteBuffer out;                    // write mode
//   out.WriteShort(1001); out.WriteString("hello"); out.WriteFloat(1.5f);
//   ByteBuffer in(out.ToBytes());      // read mode over the bytes (moved in, not copied)
//   uint16_t id = in.ReadShort(); std::string s = in.ReadString(); float f = in.ReadFloat();
//
// Wire format: integers little-endian (two's complement); float and double IEEE 754 big-endian;
// a text is a u16 little-endian byte count followed by that many bytes of UTF-8 (no terminator,
// no byte-order mark); raw bytes carry no count and a raw read takes the rest of the buffer.
// The mode is fixed at creation: without data the buffer writes, with data it reads.
//
// One thread at a time (the main thread, or the socket I/O thread that builds a received
// buffer before posting it). The buffer owns its bytes; Close releases them.
//
// Failures throw ByteBufferError, whose what() is the text the script sees (the script binding
// raises it as a Lua error):
//
//   write, ToBytes or Flush on a read-mode buffer   "ByteBuffer: the buffer is not writable"
//   read on a write-mode buffer                     "ByteBuffer: the buffer is not readable"
//   fixed-width read or text count past the end     "ByteBuffer: read past the end of the data"
//   WriteString of 65536 or more UTF-8 bytes        "ByteBuffer: text too long to write"
//   any operation but GetLength after Close         "ByteBuffer: the buffer is closed"
//
// Argument checks are the binding's, with its usual "bad argument" messages: the constructor
// takes no argument or one byte string (nil counts as absent: write mode); WriteString of nil
// is an argument error.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace keel::shell {

using Bytes = std::vector<uint8_t>;

class ByteBufferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteBuffer {
public:
    // A new, empty buffer in write mode.
    ByteBuffer();
    // Read mode over `data`, positioned at 0; the bytes are moved in, not copied. An absent
    // `data` gives an empty write-mode buffer, exactly as ByteBuffer().
    explicit ByteBuffer(std::optional<Bytes> data);

    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ByteBuffer(ByteBuffer&&) noexcept = default;
    ByteBuffer& operator=(ByteBuffer&&) noexcept = default;

    // Writing (write mode): each appends one element at the end.
    void WriteByte(uint8_t v);
    void WriteShort(uint16_t v);
    void WriteInt(int32_t v);
    void WriteLong(int64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    // Count then UTF-8 bytes; ill-formed parts of `v` are written as U+FFFD.
    void WriteString(std::string_view v);
    // The bytes as they are, no count.
    void WriteBytes(std::span<const uint8_t> v);
    void WriteBuffer(std::string_view strBuffer);

    // Reading (read mode): each reads one element at the position and moves past it.
    uint8_t ReadByte();
    uint16_t ReadShort();
    int32_t ReadInt();
    int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    // A count larger than the bytes left decodes what remains; malformed UTF-8 reads as U+FFFD.
    std::string ReadString();
    // Every remaining byte (possibly none); the position moves to the end.
    Bytes ReadBytes();
    std::string ReadBuffer();

    // Total bytes in the buffer, independent of the read position; 0 once closed.
    int32_t GetLength() const;
    // A copy of every byte written so far (write mode); may be called again.
    Bytes ToBytes();
    void Flush();
    // Releases the bytes; every later call but GetLength fails, a second Close too.
    void Close();

private:
    enum class Mode : uint8_t { Write, Read, Closed };

    void RequireWriter() const;
    void RequireReader() const;
    // The next `count` bytes, advancing past them; throws when fewer are left.
    const uint8_t* Take(std::size_t count);
    std::size_t TakeRest(std::size_t limit, const uint8_t** bytes);
    void Append(const void* bytes, std::size_t count);

    // The buffer's bytes. The mode stands in for a writer (Write) or a reader (Read) over them.
    Bytes stream;
    std::size_t m_Position = 0;  // read mode only
    Mode m_Mode = Mode::Write;
};

}  // namespace keel::shell
