// ByteBuffer against a hand-written memcpy packer on the same 20-field game message (ints,
// longs, bytes, shorts, floats, doubles, texts): composing it and taking its bytes, and reading
// every field back from a fresh copy of those bytes. Rows come in pairs: ByteBuffer, then the
// packer doing identical work in the identical wire format.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/comparison.h"
#include "shell/net/byte_buffer.h"

namespace {

using keel::shell::ByteBuffer;
using keel::shell::Bytes;

const std::string NAME = "player_01";
const std::string GUILD = "\u94F6\u6CB3\u5B88\u62A4\u8005 Guild";  // CJK + ASCII
const std::string NOTE = "ready for the next wave";

// The packer a programmer would otherwise write: append with memcpy into a vector that starts
// with the same 256-byte capacity as ByteBuffer's, byte-swap floats for the big-endian fields,
// texts with a u16 count. The host is little-endian, as the ByteBuffer test
// suite also checks.
class Packer {
public:
    Packer() { m_Bytes.reserve(256); }
    template <class T>
    void Put(T v) {
        if constexpr (std::is_same_v<T, float>) {
            Raw(__builtin_bswap32(std::bit_cast<uint32_t>(v)));
        } else if constexpr (std::is_same_v<T, double>) {
            Raw(__builtin_bswap64(std::bit_cast<uint64_t>(v)));
        } else {
            Raw(v);
        }
    }
    void PutText(std::string_view s) {
        Raw(static_cast<uint16_t>(s.size()));
        Append(s.data(), s.size());
    }
    Bytes Take() { return std::move(m_Bytes); }

private:
    template <class T>
    void Raw(T v) {
        Append(&v, sizeof v);
    }
    void Append(const void* p, std::size_t n) {
        const std::size_t at = m_Bytes.size();
        m_Bytes.resize(at + n);
        std::memcpy(m_Bytes.data() + at, p, n);
    }
    Bytes m_Bytes;
};

class Unpacker {
public:
    explicit Unpacker(Bytes bytes) : m_Bytes(std::move(bytes)) {}
    template <class T>
    T Get() {
        if constexpr (std::is_same_v<T, float>) {
            return std::bit_cast<float>(__builtin_bswap32(Raw<uint32_t>()));
        } else if constexpr (std::is_same_v<T, double>) {
            return std::bit_cast<double>(__builtin_bswap64(Raw<uint64_t>()));
        } else {
            return Raw<T>();
        }
    }
    std::string GetText() {
        const std::size_t n = std::min<std::size_t>(Raw<uint16_t>(), m_Bytes.size() - m_At);
        std::string s(reinterpret_cast<const char*>(m_Bytes.data() + m_At), n);
        m_At += n;
        return s;
    }

private:
    template <class T>
    T Raw() {
        if (m_Bytes.size() - m_At < sizeof(T)) throw std::out_of_range("past the end");
        T v;
        std::memcpy(&v, m_Bytes.data() + m_At, sizeof v);
        m_At += sizeof v;
        return v;
    }
    Bytes m_Bytes;
    std::size_t m_At = 0;
};

// The message, field by field, on either writer.
void Compose(ByteBuffer& b, int i) {
    b.WriteShort(1001);
    b.WriteInt(i);
    b.WriteInt(42);
    b.WriteInt(-7);
    b.WriteLong(1700000000123);
    b.WriteLong(i * 3LL);
    b.WriteByte(1);
    b.WriteByte(200);
    b.WriteShort(300);
    b.WriteShort(65000);
    b.WriteFloat(12.5f);
    b.WriteFloat(-0.25f);
    b.WriteDouble(3.14159);
    b.WriteDouble(i * 0.5);
    b.WriteString(NAME);
    b.WriteString(GUILD);
    b.WriteInt(99999);
    b.WriteLong(-1);
    b.WriteByte(0);
    b.WriteString(NOTE);
}

void Compose(Packer& p, int i) {
    p.Put<uint16_t>(1001);
    p.Put<int32_t>(i);
    p.Put<int32_t>(42);
    p.Put<int32_t>(-7);
    p.Put<int64_t>(1700000000123);
    p.Put<int64_t>(i * 3LL);
    p.Put<uint8_t>(1);
    p.Put<uint8_t>(200);
    p.Put<uint16_t>(300);
    p.Put<uint16_t>(65000);
    p.Put(12.5f);
    p.Put(-0.25f);
    p.Put(3.14159);
    p.Put(i * 0.5);
    p.PutText(NAME);
    p.PutText(GUILD);
    p.Put<int32_t>(99999);
    p.Put<int64_t>(-1);
    p.Put<uint8_t>(0);
    p.PutText(NOTE);
}

// Sums the numbers and text sizes so no read can be dropped.
double Consume(ByteBuffer& b) {
    double sum = b.ReadShort();
    sum += b.ReadInt() + b.ReadInt() + b.ReadInt();
    sum += static_cast<double>(b.ReadLong() + b.ReadLong());
    sum += b.ReadByte() + b.ReadByte() + b.ReadShort() + b.ReadShort();
    sum += b.ReadFloat() + b.ReadFloat() + b.ReadDouble() + b.ReadDouble();
    sum += static_cast<double>(b.ReadString().size() + b.ReadString().size());
    sum += b.ReadInt() + static_cast<double>(b.ReadLong()) + b.ReadByte();
    sum += static_cast<double>(b.ReadString().size());
    return sum;
}

double Consume(Unpacker& u) {
    double sum = u.Get<uint16_t>();
    sum += u.Get<int32_t>() + u.Get<int32_t>() + u.Get<int32_t>();
    sum += static_cast<double>(u.Get<int64_t>() + u.Get<int64_t>());
    sum += u.Get<uint8_t>() + u.Get<uint8_t>() + u.Get<uint16_t>() + u.Get<uint16_t>();
    sum += u.Get<float>() + u.Get<float>() + u.Get<double>() + u.Get<double>();
    sum += static_cast<double>(u.GetText().size() + u.GetText().size());
    sum += u.Get<int32_t>() + static_cast<double>(u.Get<int64_t>()) + u.Get<uint8_t>();
    sum += static_cast<double>(u.GetText().size());
    return sum;
}

Bytes MessageBytes() {
    ByteBuffer b;
    Compose(b, 1);
    return b.ToBytes();
}

void BM_Write_ByteBuffer(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        ByteBuffer b;
        Compose(b, ++i);
        Bytes bytes = b.ToBytes();  // what the socket client does before sending
        b.Close();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Write_MemcpyPacker(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        Packer p;
        Compose(p, ++i);
        Bytes bytes = p.Take();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Read_ByteBuffer(benchmark::State& state) {
    const Bytes message = MessageBytes();
    for (auto _ : state) {
        ByteBuffer b{Bytes(message)};  // a fresh payload, as each received frame is
        benchmark::DoNotOptimize(Consume(b));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Read_MemcpyPacker(benchmark::State& state) {
    const Bytes message = MessageBytes();
    for (auto _ : state) {
        Unpacker u{Bytes(message)};
        benchmark::DoNotOptimize(Consume(u));
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Write_ByteBuffer);
BENCHMARK(BM_Write_MemcpyPacker);
BENCHMARK(BM_Read_ByteBuffer);
BENCHMARK(BM_Read_MemcpyPacker);

int main(int argc, char** argv) {
    // Both sides must speak the same format, or the comparison means nothing.
    Packer p;
    Compose(p, 1);
    if (p.Take() != MessageBytes()) {
        std::fprintf(stderr, "packer and ByteBuffer disagree on the wire format\n");
        return 1;
    }
    return keel::bench::RunAndCompare(argc, argv,
                                      {{"write 20 fields: ByteBuffer vs memcpy packer",
                                        "BM_Write_ByteBuffer", "BM_Write_MemcpyPacker"},
                                       {"read 20 fields: ByteBuffer vs memcpy packer",
                                        "BM_Read_ByteBuffer", "BM_Read_MemcpyPacker"}});
}
