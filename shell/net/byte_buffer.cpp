// ByteBuffer: element encodings over one growable (write) or fixed (read) byte array.
#include "shell/net/byte_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "shell/net/utf8.h"

namespace keel::shell {

namespace {

constexpr std::size_t INITIAL_CAPACITY = 256;

const char* const NOT_WRITABLE = "ByteBuffer: the buffer is not writable";
const char* const NOT_READABLE = "ByteBuffer: the buffer is not readable";
const char* const PAST_END = "ByteBuffer: read past the end of the data";
const char* const TEXT_TOO_LONG = "ByteBuffer: text too long to write";
const char* const CLOSED = "ByteBuffer: the buffer is closed";

template <class U>
void StoreLittle(uint8_t* out, U v) {
    for (std::size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

template <class U>
void StoreBig(uint8_t* out, U v) {
    for (std::size_t i = 0; i < sizeof(U); ++i)
        out[sizeof(U) - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
}

template <class U>
U LoadLittle(const uint8_t* in) {
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(in[i]) << (8 * i);
    return v;
}

template <class U>
U LoadBig(const uint8_t* in) {
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>((v << 8) | in[i]);
    return v;
}

}  // namespace

ByteBuffer::ByteBuffer() = default;

ByteBuffer::ByteBuffer(std::optional<Bytes> data) {
    if (data) {
        stream = std::move(*data);
        m_Mode = Mode::Read;
    }
}

void ByteBuffer::RequireWriter() const {
    if (m_Mode == Mode::Write) return;
    throw ByteBufferError(m_Mode == Mode::Closed ? CLOSED : NOT_WRITABLE);
}

void ByteBuffer::RequireReader() const {
    if (m_Mode == Mode::Read) return;
    throw ByteBufferError(m_Mode == Mode::Closed ? CLOSED : NOT_READABLE);
}

void ByteBuffer::Append(const void* bytes, std::size_t count) {
    RequireWriter();
    if (count == 0) return;
    // Most messages fit in the first allocation; larger ones grow by doubling from there.
    if (stream.capacity() == 0) stream.reserve(INITIAL_CAPACITY);
    const auto* p = static_cast<const uint8_t*>(bytes);
    stream.insert(stream.end(), p, p + count);
}

const uint8_t* ByteBuffer::Take(std::size_t count) {
    RequireReader();
    if (stream.size() - m_Position < count) throw ByteBufferError(PAST_END);
    const uint8_t* p = stream.data() + m_Position;
    m_Position += count;
    return p;
}

// Up to `limit` of the remaining bytes; returns how many were taken.
std::size_t ByteBuffer::TakeRest(std::size_t limit, const uint8_t** bytes) {
    RequireReader();
    const std::size_t count = std::min(limit, stream.size() - m_Position);
    *bytes = stream.data() + m_Position;
    m_Position += count;
    return count;
}

void ByteBuffer::WriteByte(uint8_t v) {
    Append(&v, 1);
}

void ByteBuffer::WriteShort(uint16_t v) {
    uint8_t b[2];
    StoreLittle(b, v);
    Append(b, sizeof b);
}

void ByteBuffer::WriteInt(int32_t v) {
    uint8_t b[4];
    StoreLittle(b, static_cast<uint32_t>(v));
    Append(b, sizeof b);
}

void ByteBuffer::WriteLong(int64_t v) {
    uint8_t b[8];
    StoreLittle(b, static_cast<uint64_t>(v));
    Append(b, sizeof b);
}

void ByteBuffer::WriteFloat(float v) {
    uint8_t b[4];
    StoreBig(b, std::bit_cast<uint32_t>(v));
    Append(b, sizeof b);
}

void ByteBuffer::WriteDouble(double v) {
    uint8_t b[8];
    StoreBig(b, std::bit_cast<uint64_t>(v));
    Append(b, sizeof b);
}

void ByteBuffer::WriteString(std::string_view v) {
    RequireWriter();
    std::string repaired;
    if (!IsWellFormedUtf8(v)) {
        repaired = ToWellFormedUtf8(v);
        v = repaired;
    }
    // A longer text cannot be counted in 16 bits; writing it anyway would desynchronise every
    // field after it, so it is refused whole.
    if (v.size() > std::numeric_limits<uint16_t>::max()) throw ByteBufferError(TEXT_TOO_LONG);
    WriteShort(static_cast<uint16_t>(v.size()));
    Append(v.data(), v.size());
}

void ByteBuffer::WriteBytes(std::span<const uint8_t> v) {
    Append(v.data(), v.size());
}

void ByteBuffer::WriteBuffer(std::string_view strBuffer) {
    Append(strBuffer.data(), strBuffer.size());
}

uint8_t ByteBuffer::ReadByte() {
    return *Take(1);
}

uint16_t ByteBuffer::ReadShort() {
    return LoadLittle<uint16_t>(Take(2));
}

int32_t ByteBuffer::ReadInt() {
    return static_cast<int32_t>(LoadLittle<uint32_t>(Take(4)));
}

int64_t ByteBuffer::ReadLong() {
    return static_cast<int64_t>(LoadLittle<uint64_t>(Take(8)));
}

float ByteBuffer::ReadFloat() {
    return std::bit_cast<float>(LoadBig<uint32_t>(Take(4)));
}

double ByteBuffer::ReadDouble() {
    return std::bit_cast<double>(LoadBig<uint64_t>(Take(8)));
}

std::string ByteBuffer::ReadString() {
    const uint16_t count = ReadShort();
    const uint8_t* bytes = nullptr;
    const std::size_t taken = TakeRest(count, &bytes);
    const std::string_view text(reinterpret_cast<const char*>(bytes), taken);
    return IsWellFormedUtf8(text) ? std::string(text) : ToWellFormedUtf8(text);
}

Bytes ByteBuffer::ReadBytes() {
    const uint8_t* bytes = nullptr;
    const std::size_t taken = TakeRest(stream.size(), &bytes);
    return Bytes(bytes, bytes + taken);
}

std::string ByteBuffer::ReadBuffer() {
    const uint8_t* bytes = nullptr;
    const std::size_t taken = TakeRest(stream.size(), &bytes);
    return std::string(reinterpret_cast<const char*>(bytes), taken);
}

int32_t ByteBuffer::GetLength() const {
    return static_cast<int32_t>(stream.size());
}

Bytes ByteBuffer::ToBytes() {
    RequireWriter();
    return stream;
}

void ByteBuffer::Flush() {
    RequireWriter();
}

void ByteBuffer::Close() {
    if (m_Mode == Mode::Closed) throw ByteBufferError(CLOSED);
    m_Mode = Mode::Closed;
    Bytes().swap(stream);
    m_Position = 0;
}

}  // namespace keel::shell
