// FrameDecoder: frames cut from reads of every shape, delivered whole and in order.
#include "shell/net/frame_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using keel::shell::FrameDecoder;
using Bytes = FrameDecoder::Bytes;

namespace {

Bytes Frame(const Bytes& payload) {
    Bytes out(2 + payload.size());
    out[0] = static_cast<uint8_t>(payload.size() & 0xFF);
    out[1] = static_cast<uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), out.begin() + 2);
    return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Filled(size_t n, uint8_t seed) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
    return out;
}

// Feeds the reads one by one; returns, per read, the payloads it completed.
std::vector<std::vector<Bytes>> Feed(FrameDecoder& d, const std::vector<Bytes>& reads) {
    std::vector<std::vector<Bytes>> out;
    for (const Bytes& r : reads) {
        out.emplace_back();
        d.OnReceive(r.data(), r.size(), [&](Bytes p) { out.back().push_back(std::move(p)); });
    }
    return out;
}

}  // namespace

TEST(FrameDecoder, ReadShapesDeliverEachFrameWhenItsLastByteArrives) {
    const Bytes a = {1, 2, 3}, b = {4}, c = {5, 6, 7, 8};
    const Bytes big = Filled(65535, 3);
    const Bytes bigFrame = Frame(big);
    struct Case {
        const char* name;
        std::vector<Bytes> reads;
        std::vector<std::vector<Bytes>> expected;  // per read
        size_t heldAfter;
    };
    const Case cases[] = {
        {"two and a half frames, then the rest",
         {Cat({Frame(a), Frame(b), Bytes{4, 0, 5, 6}}), Bytes{7, 8}},
         {{a, b}, {c}},
         0},
        {"header split between its two bytes", {Bytes{3}, Bytes{0}, a}, {{}, {}, {a}}, 0},
        {"header in one read, payload in the next", {Bytes{3, 0}, a}, {{}, {a}}, 0},
        {"payload split", {Bytes{4, 0, 5}, Bytes{6, 7}, Bytes{8}}, {{}, {}, {c}}, 0},
        {"length-0 frame followed by more bytes", {Cat({Frame({}), Frame(a)})}, {{{}, a}}, 0},
        {"length-0 frame as the last 2 bytes waits for one more byte",
         {Bytes{0, 0}, Bytes{1}, Bytes{0, 4}},
         {{}, {{}}, {b}},
         0},
        {"exactly 2 bytes left stay held", {Cat({Frame(a), Bytes{4, 0}})}, {{a}}, 2},
        {"65535-byte payload over three reads",
         {Bytes(bigFrame.begin(), bigFrame.begin() + 1),
          Bytes(bigFrame.begin() + 1, bigFrame.begin() + 40000),
          Cat({Bytes(bigFrame.begin() + 40000, bigFrame.end()), Bytes{9}})},
         {{}, {}, {big}},
         1},
    };
    for (const Case& k : cases) {
        FrameDecoder d;
        EXPECT_EQ(Feed(d, k.reads), k.expected) << k.name;
        EXPECT_EQ(d.RemainingBytes(), k.heldAfter) << k.name;
    }
}

TEST(FrameDecoder, RandomFramesInRandomSplitsComeOutWholeAndInOrder) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        std::vector<Bytes> payloads;
        Bytes stream;
        const int frames = 1 + static_cast<int>(rng() % 30);
        for (int i = 0; i < frames; ++i) {
            const uint32_t pick = rng() % 10;
            const size_t size = pick == 0 ? 0 : pick == 1 ? 65535 : rng() % 300;
            payloads.push_back(Filled(size, static_cast<uint8_t>(rng())));
            const Bytes f = Frame(payloads.back());
            stream.insert(stream.end(), f.begin(), f.end());
        }
        stream.push_back(0xAB);  // one byte of a next frame, so a trailing length-0 frame is cut
        // Dribbles of 1 byte in some rounds, reads up to twice the read buffer in others.
        const size_t maxRead = round % 4 == 0 ? 1 : round % 4 == 1 ? 3 : 65536;
        FrameDecoder d;
        std::vector<Bytes> got;
        for (size_t pos = 0; pos < stream.size();) {
            const size_t n = std::min(stream.size() - pos, 1 + rng() % maxRead);
            d.OnReceive(stream.data() + pos, n, [&](Bytes p) { got.push_back(std::move(p)); });
            pos += n;
        }
        ASSERT_EQ(got, payloads) << "round " << round;
        EXPECT_EQ(d.RemainingBytes(), 1u);
    }
}
