#pragma once
// FrameDecoder: cuts the game server's byte stream into frames of a u16 little-endian payload
// length followed by that many payload bytes, whatever the sizes of the reads it is fed.
//
//   FrameDecoder decoder;
//   decoder.OnReceive(readBuffer, count, [](Bytes payload) { Post(std::move(payload)); });
//
// A frame is cut once at least 3 unread bytes exist and the payload is complete, so a length-0
// frame that is the very last 2 bytes received waits for one more byte. Frames are cut straight
// from the bytes fed; only the unconsumed tail is kept (copied) for the next call, and each
// payload is copied once, into the vector handed to `deliver`.
// One thread at a time (the socket's I/O thread); the decoder owns its tail.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace keel::shell {

class FrameDecoder {
public:
    using Bytes = std::vector<uint8_t>;

    // Feeds `length` bytes and calls deliver(Bytes) for each frame completed, in order.
    template <class Deliver>
    void OnReceive(const uint8_t* bytes, size_t length, Deliver&& deliver) {
        size_t pos = 0;
        if (!memStream.empty()) {
            // The first frame started in an earlier read: complete it from the new bytes.
            const size_t held = memStream.size();
            const size_t available = held + length;
            if (available < 3) return Keep(bytes, length);
            auto at = [&](size_t i) { return i < held ? memStream[i] : bytes[i - held]; };
            const size_t frame = 2 + static_cast<size_t>(at(0) | (at(1) << 8));
            if (available < frame) return Keep(bytes, length);
            Bytes payload;
            payload.reserve(frame - 2);
            if (held > 2) payload.assign(memStream.begin() + 2, memStream.end());
            pos = frame - held;  // bytes of this read that belong to the frame (0 when held == 2)
            const size_t fromRead = held >= 2 ? pos : pos - (2 - held);
            payload.insert(payload.end(), bytes + pos - fromRead, bytes + pos);
            memStream.clear();
            deliver(std::move(payload));
        }
        while (length - pos > 2) {
            const size_t size = static_cast<size_t>(bytes[pos] | (bytes[pos + 1] << 8));
            if (length - pos - 2 < size) break;
            deliver(Bytes(bytes + pos + 2, bytes + pos + 2 + size));
            pos += 2 + size;
        }
        memStream.assign(bytes + pos, bytes + length);
    }

    // Bytes received but not yet cut into frames: the start of the next frame.
    size_t RemainingBytes() const { return memStream.size(); }
    // Drops the held bytes (a new connection starts a fresh stream).
    void Reset() { memStream.clear(); }

private:
    void Keep(const uint8_t* bytes, size_t length) {
        memStream.insert(memStream.end(), bytes, bytes + length);
    }

    Bytes memStream;  // the unconsumed tail
};

}  // namespace keel::shell
