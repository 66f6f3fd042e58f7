// Bundles under damage and races: lying zip headers, damaged images and audio, loads in flight
// while their bundle closes and reopens.
#include <gtest/gtest.h>
#include <zip.h>

#include "platform/engine/assets.h"
#include "tests/platform/engine/bundle_fixture.h"

using namespace keel::engine;
using keel::testing::BundleTest;

namespace {

// Patches or cuts real bundle and media bytes, then checks that a bad archive does not open and
// that a bad entry fails alone. Each damage test builds a valid bundle or valid media bytes first
// and changes chosen bytes, so the outcome can be pinned on that change. Damage to the archive's
// structure is expected from LoadFromFile, damage to an entry's content from LoadAsset. The last
// test damages nothing: it closes and reopens a bundle while requests are pending and checks that
// the old requests do not pick up objects of the new bundle.
class BundleDamage : public BundleTest {};

// Little-endian field writers for patching zip headers in place.
void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

TEST_F(BundleDamage, AZipNamingAnEntryTwiceDoesNotOpen) {
    AssetBundleWriter w;
    w.Add("a1", AssetKind::Text, "one");
    w.Add("a2", AssetKind::Text, "two");
    std::string path = WriteBundle("twice", w);
    std::string bytes = keel::testing::ReadFile(path);
    // Rename every "assets/a2" (local and central headers) to "assets/a1".
    for (size_t at = bytes.find("assets/a2"); at != std::string::npos;
         at = bytes.find("assets/a2", at))
        bytes[at + 8] = '1';
    keel::testing::WriteFile(path, bytes);
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, LogType::Error);
    EXPECT_NE(logs[0].second.find("Unable to open archive file: " + path), std::string::npos)
        << logs[0].second;
}

// Overwrites the sizes of entry file in both zip headers (local and central directory).
void ClaimSizes(std::string& zip, const std::string& file, uint32_t compressed,
                uint32_t uncompressed) {
    for (size_t at = zip.find(file); at != std::string::npos; at = zip.find(file, at + 1)) {
        bool central = zip.compare(at - 46, 4, "PK\1\2") == 0;
        // The compressed size sits at offset 20 of a central header and at 18 of a local one. The
        // uncompressed size follows four bytes later in both.
        size_t sizes = central ? at - 46 + 20 : at - 30 + 18;
        // Zero means leave the compressed size as it is.
        if (compressed) Put32(zip, sizes, compressed);
        Put32(zip, sizes + 4, uncompressed);
    }
}

TEST_F(BundleDamage, EntriesClaimingHugeSizesFailWithoutReadingThem) {
    AssetBundleWriter w;
    w.Add("tex.png", AssetKind::Texture2D, keel::testing::MakePng(2, 2));  // stored
    w.Add("big.txt", AssetKind::Text, std::string(1000, 'k'));             // deflated
    std::string path = WriteBundle("huge", w);
    const std::string valid = keel::testing::ReadFile(path);

    // A stored entry running 3 GB past the end of the file: the zip does not open.
    std::string bytes = valid;
    // A stored entry has equal compressed and uncompressed sizes, so both are raised together and
    // the running past the end is the only contradiction.
    ClaimSizes(bytes, "assets/tex.png", 0xC0000000u, 0xC0000000u);
    keel::testing::WriteFile(path, bytes);
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].second.find("Unable to open archive file: " + path), std::string::npos)
        << logs[0].second;

    // Deflated data claiming to inflate to 3 GB, or to 200 MB: that entry's load fails.
    for (uint32_t claim : {0xC0000000u, 200u << 20}) {
        SCOPED_TRACE(claim);
        bytes = valid;
        // The compressed size stays true, so the archive still fits its file and opens. Only the
        // inflated size is a lie: 3 GB or 200 MB claimed for 1000 real bytes.
        ClaimSizes(bytes, "assets/big.txt", 0, claim);
        keel::testing::WriteFile(path, bytes);
        logs.clear();
        AssetBundle* b = AssetBundle::LoadFromFile(path);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->LoadAsset("big.txt"), nullptr);
        EXPECT_TRUE(LoggedContaining("The asset 'big.txt' (text)")) << logs.size();
        // The neighbouring entry still loads, so the failure does not spread to the bundle.
        EXPECT_NE(b->LoadAsset("tex.png"), nullptr);
        // The next round rewrites and reopens the same path, which would be refused as a duplicate
        // while this bundle is open.
        b->Unload(true);
    }
}

TEST_F(BundleDamage, DamagedImagesAndAudioFailTheirLoadWithoutCrashing) {
    std::string png = keel::testing::MakePng(8, 6);
    std::string ogg =
        keel::testing::ReadFile(KEEL_SOURCE_DIR "/tests/platform/engine/data/tone_half_second.ogg");
    AssetBundleWriter w;
    std::vector<std::string> names;
    auto add = [&](AssetKind kind, const std::string& name, std::string bytes) {
        w.Add(name, kind, std::move(bytes));
        names.push_back(name);
    };
    // Every prefix from empty to one byte short, so the complete image is never among them.
    for (size_t n = 0; n < png.size(); ++n)
        add(AssetKind::Texture2D, "png_cut" + std::to_string(n), png.substr(0, n));
    // Starts after the eight signature bytes, so the flips reach the chunks instead of being
    // turned away as not a PNG.
    for (size_t i = 8; i < png.size(); ++i) {
        std::string flipped = png;
        flipped[i] ^= 0xff;
        add(AssetKind::Sprite, "png_flip" + std::to_string(i), flipped);
    }
    // Steps of 37 here and 13 below sample the file, keeping the number of entries manageable.
    for (size_t n = 0; n < ogg.size(); n += 37)
        add(AssetKind::AudioClip, "ogg_cut" + std::to_string(n), ogg.substr(0, n));
    for (size_t i = 0; i < ogg.size(); i += 13) {
        std::string flipped = ogg;
        flipped[i] ^= 0xff;
        add(AssetKind::AudioClip, "ogg_flip" + std::to_string(i), flipped);
    }
    AssetBundle* b = AssetBundle::LoadFromFile(WriteBundle("damaged", w));
    ASSERT_NE(b, nullptr);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Null is an accepted result, since some damage may still decode. The casts skip null, so
        // the checks below apply only to what did load.
        Asset* a = b->LoadAsset(name);
        if (auto* clip = dynamic_cast<AudioClip*>(a)) {
            EXPECT_GE(clip->length(), 0.0f);
            EXPECT_LE(clip->length(), 60.0f);
        }
        if (auto* tex = dynamic_cast<Texture2D*>(a)) {
            // A texture that loads must have its full pixel buffer, 8 x 6 pixels of 4 bytes, which
            // is 192.
            EXPECT_EQ(tex->image().rgba.size(), 8u * 6 * 4);
        }
    }
}

TEST_F(BundleDamage, WavLengthsFromTheirHeaders) {
    auto u32 = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
        return s;
    };
    auto u16 = [](uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    // Bits per sample follow from the frame size, as in a well-formed file.
    auto fmt = [&](uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align) {
        // Stereo frames of 8 bytes give 8 / 2 * 8 = 32 bits. The test for zero channels avoids
        // dividing by zero while building the "no channels" case.
        const uint16_t bits = static_cast<uint16_t>(channels ? align / channels * 8 : 16);
        return "fmt " + u32(16) + u16(tag) + u16(channels) + u32(rate) + u32(rate * align) +
               u16(align) + u16(bits);
    };
    auto riff = [&](const std::string& chunks) {
        // The RIFF size counts the four letters of WAVE as well as the chunks.
        return "RIFF" + u32(4 + chunks.size()) + "WAVE" + chunks;
    };
    struct Case {
        const char* what;
        std::string bytes;
        float length;  // < 0: fails
    };
    std::string second(8000 * 2, '\0');  // one second of 16-bit mono at 8 kHz
    // Length is data bytes / (rate * frame size): 16000 / (8000 * 2) = 1.0, and 16000 / (4000 * 8)
    // = 0.5 for float stereo. An overstated data size counts only the 16000 bytes present. The odd
    // LIST chunk says 3 but takes 4 bytes with its padding, which a reader must skip to find the
    // data.
    const Case cases[] = {
        {"plain", riff(fmt(1, 1, 8000, 2) + "data" + u32(16000) + second), 1.0f},
        {"odd chunk padded before data",
         riff(fmt(1, 1, 8000, 2) + "LIST" + u32(3) + "abc" + std::string(1, '\0') + "data" +
              u32(16000) + second),
         1.0f},
        {"data size overstated", riff(fmt(1, 1, 8000, 2) + "data" + u32(0xFFFFFFFFu) + second),
         1.0f},
        {"float stereo", riff(fmt(3, 2, 4000, 8) + "data" + u32(16000) + second), 0.5f},
        {"a chunk claiming 4 GB", riff(fmt(1, 1, 8000, 2) + "junk" + u32(0xFFFFFFF0u) + second),
         -1},
        {"no frame size", riff(fmt(1, 1, 8000, 0) + "data" + u32(16000) + second), -1},
        {"no channels", riff(fmt(1, 0, 8000, 2) + "data" + u32(16000) + second), -1},
        {"compressed", riff(fmt(2, 1, 8000, 2) + "data" + u32(16000) + second), -1},
        {"format chunk cut", riff("fmt " + u32(16) + u16(1) + u16(1)), -1},
        {"header only", "RIFF" + u32(4) + "WAVE", -1},
    };
    AssetBundleWriter w;
    for (const Case& c : cases) w.Add(c.what, AssetKind::AudioClip, c.bytes);
    AssetBundle* b = AssetBundle::LoadFromFile(WriteBundle("wavs", w));
    ASSERT_NE(b, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* clip = b->LoadAsset<AudioClip>(c.what);
        if (c.length < 0) {
            EXPECT_EQ(clip, nullptr);
        } else {
            ASSERT_NE(clip, nullptr);
            EXPECT_FLOAT_EQ(clip->length(), c.length);
        }
    }
}

TEST_F(BundleDamage, ALoadInFlightWhenItsBundleClosesAndReopensStaysEmpty) {
    AssetBundleWriter w;
    w.Add("text", AssetKind::Text, "hello");
    w.Add("tex.png", AssetKind::Texture2D, keel::testing::MakePng(4, 4));
    std::string path = WriteBundle("reopen", w);
    AssetBundle* b = AssetBundle::LoadFromFile(path);
    ASSERT_NE(b, nullptr);
    TextAsset* kept = b->LoadAsset<TextAsset>("text");
    auto inFlight = b->LoadAssetAsync<Texture2D>("tex.png");
    // The text is already loaded, so this request has nothing to decode, yet it is still pending
    // when the bundle closes.
    auto cached = b->LoadAssetAsync<TextAsset>("text");
    // Must come before any tick, so that both requests lose their bundle while pending.
    b->Unload(false);
    // Only the text had become an object; the texture was still on its way.
    EXPECT_EQ(detail::OrphanCount(), 1u);
    // Reopened before the requests complete, so a result matched by path alone would land in the
    // wrong bundle.
    AssetBundle* again = AssetBundle::LoadFromFile(path);
    ASSERT_NE(again, nullptr);
    TickUntil([&] { return inFlight->isDone() && cached->isDone(); });
    EXPECT_EQ(inFlight->asset(), nullptr);
    // Empty even though the text object itself is still alive as an orphan.
    EXPECT_EQ(cached->asset(), nullptr);
    // Still one: the late texture result did not leave an object behind.
    EXPECT_EQ(detail::OrphanCount(), 1u);
    // The reopened bundle makes its own objects; the orphan stays what it was.
    TextAsset* fresh = again->LoadAsset<TextAsset>("text");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, kept);
    EXPECT_EQ(kept->text(), "hello");
    EXPECT_EQ(kept->bundle(), nullptr);
    EXPECT_EQ(fresh->bundle(), again);
    auto late = again->LoadAssetAsync<Texture2D>("tex.png");
    TickUntil([&] { return late->isDone(); });
    EXPECT_EQ(late->asset(), again->LoadAsset<Texture2D>("tex.png"));
}

}  // namespace
