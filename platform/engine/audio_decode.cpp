// WAV and Ogg Vorbis decoding into 16-bit interleaved samples, and the 16-bit WAV writer.
#include "platform/engine/audio_decode.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace keel::engine {
namespace {

// Turns WAV and Ogg Vorbis bytes into one form, interleaved 16-bit samples, and writes such
// samples back as WAV. DecodeAudioFile picks the decoder by the leading bytes. The WAV path walks
// the chunks and converts each sample by its stored width, while the Ogg path hands the bytes to
// stb_vorbis and collects its blocks. Both count samples per channel and throw std::runtime_error
// on input they can't decode.
uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Clamps before scaling, so loud input saturates instead of wrapping: 1.5 gives 32767, 0.5 gives
// 16384 and -1 gives -32767. NaN is caught first because clamp would let it through.
int16_t FromFloat(float f) {
    if (!(f == f)) return 0;  // NaN
    return static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
}

// One sample of `bits` at p, as 16 bits.
int16_t ReadSample(const unsigned char* p, int bits, bool isFloat) {
    if (isFloat) {
        if (bits == 32) {
            uint32_t u = Le32(p);
            float f;
            std::memcpy(&f, &u, 4);
            return FromFloat(f);
        }
        uint64_t u = Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32;
        double d;
        std::memcpy(&d, &u, 8);
        return FromFloat(static_cast<float>(d));
    }
    switch (bits) {
        case 8:
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            return static_cast<int16_t>((p[0] - 128) << 8);
        case 16:
            return static_cast<int16_t>(Le16(p));
        case 24:
            // Wider integers keep only their top 16 bits; the low bytes are dropped without
            // rounding.
            return static_cast<int16_t>(p[1] | p[2] << 8);
        default:  // 32
            return static_cast<int16_t>(p[2] | p[3] << 8);
    }
}

// Expects the 12-byte RIFF header to have been checked by the caller. The format chunk must come
// before the data chunk, since it gives the sizes needed to read it. Unknown chunks are skipped,
// and the first data chunk ends the walk.
DecodedAudio DecodeWav(const std::string& bytes) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    DecodedAudio out;
    AudioClip::Info& info = out.info;
    info.format = AudioClip::Format::Wav;
    bool haveFormat = false, isFloat = false;
    int blockAlign = 0, bits = 0;
    // The condition guarantees a whole 8-byte chunk header, which also keeps size - at - 8 from
    // wrapping below zero.
    for (size_t at = 12; at + 8 <= size;) {
        uint32_t chunk = Le32(p + at + 4);
        const unsigned char* body = p + at + 8;
        size_t avail = size - at - 8;
        if (std::memcmp(p + at, "fmt ", 4) == 0) {
            if (chunk < 16 || avail < 16) throw std::runtime_error("WAV format chunk too short");
            uint16_t tag = Le16(body);
            if (tag == 0xFFFE && chunk >= 40 && avail >= 40) tag = Le16(body + 24);  // sub-format
            if (tag != 1 && tag != 3 && tag != 0xFFFE)
                throw std::runtime_error("WAV data is not PCM");
            info.channels = Le16(body + 2);
            info.frequency = static_cast<int>(Le32(body + 4));
            blockAlign = Le16(body + 12);
            bits = Le16(body + 14);
            isFloat = tag == 3;
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            if (!haveFormat) throw std::runtime_error("WAV data before its format");
            if (info.channels <= 0 || info.frequency <= 0 || blockAlign <= 0)
                throw std::runtime_error("WAV format with no channels, rate or frame size");
            bool known = isFloat ? bits == 32 || bits == 64
                                 : bits == 8 || bits == 16 || bits == 24 || bits == 32;
            // A frame must hold one sample per channel, or the reads below would run past it:
            // 24-bit stereo needs a blockAlign of at least 6. A larger value is accepted, and the
            // padding is stepped over.
            if (!known || blockAlign < info.channels * (bits / 8))
                throw std::runtime_error("WAV sample size " + std::to_string(bits) +
                                         " bits is not supported");
            size_t dataBytes = std::min<size_t>(chunk, avail);  // a streamed file may overstate it
            // The division drops an incomplete last frame: 10 bytes at 4 a frame give 2 samples
            // per channel.
            info.samples = static_cast<int64_t>(dataBytes / static_cast<size_t>(blockAlign));
            out.pcm.resize(static_cast<size_t>(info.samples) * static_cast<size_t>(info.channels));
            size_t k = 0;
            for (int64_t f = 0; f < info.samples; ++f) {
                const unsigned char* frame = body + static_cast<size_t>(f) * blockAlign;
                for (int c = 0; c < info.channels; ++c)
                    out.pcm[k++] = ReadSample(frame + c * (bits / 8), bits, isFloat);
            }
            return out;
        }
        // Chunks are padded to an even length that their size field leaves out: a size of 5
        // advances 8 + 5 + 1 = 14 bytes.
        at += 8 + static_cast<size_t>(chunk) + (chunk & 1);
    }
    throw std::runtime_error("WAV file without a data chunk");
}

DecodedAudio DecodeOgg(const std::string& bytes) {
    // The decoder runs inside memory of ours, grown while it runs short: on its own heap it
    // leaks on some damaged files, and it sizes stack buffers from the headers.
    constexpr int FIRST_MEMORY = 256 << 10, MAX_MEMORY = 64 << 20;
    // Declared outside the loop because the open decoder keeps working in this buffer until it is
    // closed.
    std::vector<char> memory;
    stb_vorbis* v = nullptr;
    int err = 0;
    for (int size = FIRST_MEMORY; !v && size <= MAX_MEMORY; size *= 2) {
        memory.assign(static_cast<size_t>(size), '\0');
        stb_vorbis_alloc alloc{memory.data(), size};
        v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX)),
                                   &err, &alloc);
        // Only a shortage of memory is worth another try with double the size; other errors would
        // come back the same.
        if (!v && err != VORBIS_outofmem) break;
    }
    if (!v) throw std::runtime_error("bad Ogg Vorbis file (error " + std::to_string(err) + ")");
    stb_vorbis_info vi = stb_vorbis_get_info(v);
    DecodedAudio out;
    AudioClip::Info& info = out.info;
    info.format = AudioClip::Format::Ogg;
    info.frequency = static_cast<int>(vi.sample_rate);
    info.channels = vi.channels;
    if (info.frequency <= 0 || info.channels <= 0) {
        stb_vorbis_close(v);
        throw std::runtime_error("Ogg Vorbis file without rate or channels");
    }
    // The stated length only sizes the first reservation: the samples decoded are the truth.
    unsigned int stated = stb_vorbis_stream_length_in_samples(v);
    // The cap of 2^24 frames keeps a huge stated length from reserving memory the samples may
    // never fill.
    out.pcm.reserve(std::min<size_t>(stated, size_t{1} << 24) * static_cast<size_t>(info.channels));
    std::vector<short> block(4096 * static_cast<size_t>(info.channels));
    for (;;) {
        // The last argument counts shorts over all channels, but the return value counts frames: a
        // full stereo block is 8192 shorts and 4096 frames. Hence the multiplication by channels
        // when appending.
        int frames = stb_vorbis_get_samples_short_interleaved(v, info.channels, block.data(),
                                                              static_cast<int>(block.size()));
        if (frames <= 0) break;
        out.pcm.insert(out.pcm.end(), block.begin(),
                       block.begin() + static_cast<ptrdiff_t>(frames) * info.channels);
    }
    stb_vorbis_close(v);
    info.samples = static_cast<int64_t>(out.pcm.size() / static_cast<size_t>(info.channels));
    return out;
}

void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

bool IsWavFile(const std::string& bytes) {
    // The size test comes first so that both comparisons stay inside the string. Bytes 4 to 7, the
    // RIFF size, are not checked.
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

bool IsOggFile(const std::string& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
}

DecodedAudio DecodeAudioFile(const std::string& bytes) {
    if (IsWavFile(bytes)) return DecodeWav(bytes);
    if (IsOggFile(bytes)) return DecodeOgg(bytes);
    throw std::runtime_error("audio is neither WAV nor Ogg Vorbis");
}

// Writes a fixed 44-byte header and then the samples. channels and frequency go in as given, so
// pcm must already be interleaved to match.
std::string EncodeWav(const std::vector<int16_t>& pcm, int channels, int frequency) {
    uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. Two stereo frames hold 8 data bytes, so 44 is written and the
    // file is 52 bytes long.
    PutLe(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    PutLe(s, 16, 4);
    PutLe(s, 1, 2);  // integer PCM
    PutLe(s, static_cast<uint32_t>(channels), 2);
    PutLe(s, static_cast<uint32_t>(frequency), 4);
    // Bytes per second: 48000 Hz stereo gives 48000 * 2 * 2 = 192000.
    PutLe(s, static_cast<uint32_t>(frequency * channels * 2), 4);
    PutLe(s, static_cast<uint32_t>(channels * 2), 2);
    PutLe(s, 16, 2);
    s += "data";
    PutLe(s, dataBytes, 4);
    for (int16_t v : pcm) PutLe(s, static_cast<uint16_t>(v), 2);
    return s;
}

}  // namespace keel::engine
