#pragma once
// Internals of the NRBF reader and writer: the bounds-checked byte reader, the byte writer and
// the error they throw. Only platform/formats includes this.

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/formats/nrbf.h"

namespace keel::formats::nrbf {

using keel::formats::FormatError;

// A primitive type that can carry a value (not Null, String or an unused code).
bool IsValuePrimitive(PrimitiveType p);
// Bytes a value of the type takes in the stream at least.
size_t PrimitiveMinSize(PrimitiveType p);

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_Bytes(bytes) {}

    size_t Offset() const { return m_Pos; }
    size_t Remaining() const { return m_Bytes.size() - m_Pos; }

    void Need(size_t n) const {
        if (n > Remaining()) [[unlikely]] Truncated(n);
    }
    uint8_t U8() {
        Need(1);
        return m_Bytes[m_Pos++];
    }
    // Little-endian unsigned integer of n bytes.
    uint64_t Uint(size_t n) {
        Need(n);
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t{m_Bytes[m_Pos + i]} << (8 * i);
        m_Pos += n;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(Uint(4)); }

    // LengthPrefixedString: 7-bit encoded length (at most 5 bytes), then UTF-8 bytes.
    std::string String() { return std::string(StringView()); }
    // The same, left in the bytes being read.
    std::string_view StringView() {
        size_t at = m_Pos;
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = U8();
            if (i == 4 && (b & 0xF8) != 0) [[unlikely]] Fail("invalid string length prefix at offset ", at);
            length |= uint32_t{b & 0x7Fu} << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        if (length > Remaining()) [[unlikely]] StringTooLong(length, at);
        std::string_view s(reinterpret_cast<const char*>(m_Bytes.data() + m_Pos), length);
        m_Pos += length;
        return s;
    }

    // One UTF-8 encoded character; returns its code point.
    uint32_t Utf8Char() {
        size_t at = m_Pos;
        uint8_t b = U8();
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) Fail("invalid UTF-8 character at offset ", at);
        uint32_t cp = extra == 0 ? b : b & (0x3Fu >> extra);
        for (int i = 0; i < extra; ++i) {
            uint8_t c = U8();
            if ((c & 0xC0) != 0x80) Fail("invalid UTF-8 character at offset ", at);
            cp = (cp << 6) | (c & 0x3Fu);
        }
        return cp;
    }

private:
    // The failures, kept out of line so the reads stay small enough to inline.
    [[noreturn]] [[gnu::cold]] void Truncated(size_t n) const;
    [[noreturn]] [[gnu::cold]] void StringTooLong(uint32_t length, size_t at) const;
    [[noreturn]] [[gnu::cold]] static void Fail(const char* problem, size_t at);

    std::span<const uint8_t> m_Bytes;
    size_t m_Pos = 0;
};

class ByteWriter {
public:
    void U8(uint8_t b) { m_Out.push_back(b); }
    void Uint(uint64_t v, size_t n) {
        for (size_t i = 0; i < n; ++i) m_Out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { Uint(static_cast<uint32_t>(v), 4); }
    void String(const std::string& s) {
        auto n = static_cast<uint32_t>(s.size());
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            U8(n != 0 ? b | 0x80 : b);
        } while (n != 0);
        m_Out.insert(m_Out.end(), s.begin(), s.end());
    }
    void Utf8Char(uint32_t cp);
    std::vector<uint8_t>& Bytes() { return m_Out; }

private:
    std::vector<uint8_t> m_Out;
};

}  // namespace keel::formats::nrbf
