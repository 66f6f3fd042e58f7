// libFuzzer target for the game-server frame decoder: the fuzz bytes are both the stream and
// the sizes of the reads it is cut into. Whatever the splits, the frames must equal those of one
// pass over the whole stream, and the held tail must be what that pass leaves.
//
// Input layout: byte 0 seeds the read sizes (and picks dribbles of 1 byte when even), the rest
// is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shell/net/frame_decoder.h"

using keel::shell::FrameDecoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t seed = data[0];
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;

    // The reference: one pass, cutting while at least 3 bytes are unread and the payload is in.
    std::vector<FrameDecoder::Bytes> expected;
    size_t pos = 0;
    while (length - pos > 2) {
        const size_t n = static_cast<size_t>(stream[pos] | (stream[pos + 1] << 8));
        if (length - pos - 2 < n) break;
        expected.emplace_back(stream + pos + 2, stream + pos + 2 + n);
        pos += 2 + n;
    }

    FrameDecoder decoder;
    std::vector<FrameDecoder::Bytes> got;
    uint32_t state = seed * 2654435761u + 1;
    for (size_t at = 0; at < length;) {
        state = state * 1103515245u + 12345u;
        const size_t read = (seed % 2 == 0) ? 1 : 1 + (state >> 16) % 40000;
        const size_t n = read < length - at ? read : length - at;
        decoder.OnReceive(stream + at, n, [&](FrameDecoder::Bytes p) { got.push_back(std::move(p)); });
        at += n;
    }
    if (got != expected || decoder.RemainingBytes() != length - pos) std::abort();
    return 0;
}
