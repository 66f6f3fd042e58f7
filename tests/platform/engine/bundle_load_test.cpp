// Bundles on disk: every asset kind, identity of loaded assets, unloading, damaged files.
#include <gtest/gtest.h>
#include <zip.h>

#include "platform/engine/asset_bundle_manifest.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object_template.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/physics.h"
#include "tests/platform/engine/bundle_fixture.h"

using namespace keel::engine;
using keel::testing::BundleTest;

namespace {

// Writes bundles to disk, opens them and checks what comes out: decoded contents, object identity,
// lifetime and error logs. A bundle gives one object per entry for as long as that object lives,
// and the tests compare pointers to prove it. Lifetimes are watched through handles, which turn
// false once their object is destroyed, because raw pointers can't be tested after an unload. The
// failure tests separate archives that must not open from entries that fail only when loaded, and
// expect one log for each. Those loops clear the logs before each case, so a message can't be
// credited to the wrong one.
class Bundles : public BundleTest {
protected:
    // One bundle holding one entry of every kind.
    std::string WriteEveryKind() {
        AssetBundleWriter w;
        // The length is given because the first byte is zero and would otherwise end the string at
        // once. The seven bytes also include 0xff, so a loader that treats the entry as plain C
        // text would show up.
        w.Add("assetbundleconfig", AssetKind::Text, std::string("\x00\x01\xffNRBF", 7));
        // Width and height differ, so swapping them would fail the size checks.
        w.Add("Assets/Res/ui/bg.png", AssetKind::Texture2D, keel::testing::MakePng(37, 21));
        w.Add("Assets/Res/ui/icon.png", AssetKind::Sprite, keel::testing::MakePng(16, 9));
        // Sprite a gives a rect and b leaves it out, to check that a missing rect means the whole
        // texture.
        w.Add(
            "Assets/Res/atlas/common.spriteatlas", AssetKind::SpriteAtlas,
            R"({"sprites": [{"name": "a", "texture": "Assets/Res/ui/bg.png", "rect": [1, 2, 10, 5]},
                              {"name": "b", "texture": "Assets/Res/ui/bg.png", "pivot": [0, 1]}]})");
        w.Add(
            "Assets/Res/mat/glow.mat", AssetKind::Material,
            R"({"shader": "UI/Glow", "properties": {"_Power": 2.5, "_Color": [1, 0, 0, 0.5], "_MainTex": "bg"}})");
        // 33075 frames at 22050 per second last 1.5 seconds.
        w.Add("Assets/Res/sound/click.wav", AssetKind::AudioClip,
              keel::testing::MakeWav(22050, 2, 33075));
        w.Add("Assets/Res/sound/tone.ogg", AssetKind::AudioClip,
              keel::testing::ReadFile(KEEL_SOURCE_DIR
                                      "/tests/platform/engine/data/tone_half_second.ogg"));
        w.Add("Assets/Res/spine/hero.json", AssetKind::SkeletonData,
              R"({"skeleton": {"spine": "3.8"}})");
        w.Add(
            "Assets/Res/prefabs/box.prefab", AssetKind::Template,
            R"({"name": "Box", "components": [{"type": "Collider", "fields": {"isTrigger": true}}]})");
        return WriteBundle("every", w);
    }
};

TEST_F(Bundles, LoadsEveryAssetKindFromARealZip) {
    AssetBundle* b = AssetBundle::LoadFromFile(WriteEveryKind());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), "every");
    EXPECT_EQ(b->GetAllAssetNames().size(), 9u);
    // Capital letters sort before small ones, so the Assets/ names come ahead of
    // assetbundleconfig, and atlas comes first among them.
    EXPECT_EQ(b->GetAllAssetNames().front(),
              "Assets/Res/atlas/common.spriteatlas");  // sorted by the writer

    auto* text = b->LoadAsset<TextAsset>("assetbundleconfig");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), std::string("\x00\x01\xffNRBF", 7));
    EXPECT_EQ(text->bytes().size(), 7u);

    auto* tex = b->LoadAsset<Texture2D>("Assets/Res/ui/bg.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 37);
    EXPECT_EQ(tex->height(), 21);
    // Byte 20 is the red of the sixth pixel. MakePng sets red from x alone, so the value is 5 in
    // every row and the check does not depend on row order.
    EXPECT_EQ(tex->image().rgba[4 * 5], 5);  // red channel of pixel x = 5

    auto* sprite = b->LoadAsset<Sprite>("Assets/Res/ui/icon.png");
    ASSERT_NE(sprite, nullptr);
    // A sprite stored as its own image covers all of it.
    EXPECT_EQ(sprite->rect(), (Rect{0, 0, 16, 9}));

    auto* atlas = b->LoadAsset<SpriteAtlas>("Assets/Res/atlas/common.spriteatlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->spriteCount(), 2);
    ASSERT_NE(atlas->GetSprite("a"), nullptr);
    EXPECT_EQ(atlas->GetSprite("a")->rect(), (Rect{1, 2, 10, 5}));
    // No rect was given for b, so it spans the 37 x 21 texture.
    EXPECT_EQ(atlas->GetSprite("b")->rect(), (Rect{0, 0, 37, 21}));
    EXPECT_EQ(atlas->GetSprite("b")->pivot(), (Vec2{0, 1}));
    EXPECT_EQ(atlas->GetSprite("c"), nullptr);

    auto* mat = b->LoadAsset<Material>("Assets/Res/mat/glow.mat");
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->shaderName(), "UI/Glow");
    EXPECT_FLOAT_EQ(mat->GetFloat("_Power"), 2.5f);
    EXPECT_EQ(mat->GetColor("_Color"), (Color{1, 0, 0, 0.5f}));
    // The texture property is kept as the text it was written as.
    EXPECT_EQ(mat->GetString("_MainTex"), "bg");

    auto* wav = b->LoadAsset<AudioClip>("Assets/Res/sound/click.wav");
    ASSERT_NE(wav, nullptr);
    EXPECT_FLOAT_EQ(wav->length(), 1.5f);
    EXPECT_EQ(wav->channels(), 2);
    EXPECT_EQ(wav->frequency(), 22050);

    auto* ogg = b->LoadAsset<AudioClip>("Assets/Res/sound/tone.ogg");
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->format(), AudioClip::Format::Ogg);
    EXPECT_EQ(ogg->frequency(), 22050);
    // Ogg length gets a tolerance of 0.01 seconds, about 220 frames at this rate, where the WAV
    // length follows from its frame count.
    EXPECT_NEAR(ogg->length(), 0.5f, 0.01f);

    auto* spine = b->LoadAsset<SkeletonDataAsset>("Assets/Res/spine/hero.json");
    ASSERT_NE(spine, nullptr);
    EXPECT_EQ(spine->json()["skeleton"]["spine"], "3.8");

    auto* tpl = b->LoadAsset<GameObjectTemplate>("Assets/Res/prefabs/box.prefab");
    ASSERT_NE(tpl, nullptr);
    // The template is named after its entry, while the object made from it takes the name inside
    // the JSON, plus "(Clone)".
    EXPECT_EQ(tpl->name(), "Assets/Res/prefabs/box.prefab");
    GameObject* box = Instantiate(*tpl);
    EXPECT_EQ(box->name(), "Box(Clone)");
    ASSERT_NE(box->GetComponent<Collider>(), nullptr);
}

TEST_F(Bundles, SameAssetTwiceIsTheSameObjectAndKindsMustMatch) {
    AssetBundle* b = AssetBundle::LoadFromFile(WriteEveryKind());
    ASSERT_NE(b, nullptr);
    // Any accepts whatever kind is stored. The object made here is the one the typed load below
    // has to return.
    Asset* first = b->LoadAsset("Assets/Res/ui/bg.png", AssetKind::Any);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind(), AssetKind::Texture2D);
    EXPECT_EQ(b->LoadAsset<Texture2D>("Assets/Res/ui/bg.png"), first);
    EXPECT_EQ(first->bundle(), b);
    // A kind mismatch gives null; the texture is not converted to a sprite, and the object already
    // loaded is unaffected.
    EXPECT_EQ(b->LoadAsset<Sprite>("Assets/Res/ui/bg.png"), nullptr);  // stored as a texture
    EXPECT_EQ(b->LoadAsset("Assets/Res/ui/missing.png"), nullptr);
    EXPECT_EQ(b->LoadAsset("assets/Assets/Res/ui/bg.png"), nullptr);  // the zip path is not a name
    EXPECT_TRUE(b->Contains("assetbundleconfig"));
    // The index is a file in the archive but not an asset, so it can't be reached by name.
    EXPECT_FALSE(b->Contains("index.json"));
}

TEST_F(Bundles, SameFileTwiceWhileOpenFailsUntilUnloaded) {
    std::string path = WriteEveryKind();
    AssetBundle* b = AssetBundle::LoadFromFile(path);
    ASSERT_NE(b, nullptr);
    // Another spelling of the same file is the same file.
    std::string other = std::filesystem::path(path).parent_path().string() + "/./every";
    EXPECT_EQ(AssetBundle::LoadFromFile(other), nullptr);
    // The message quotes the path as the caller spelled it, even though the comparison sees
    // through the spelling.
    EXPECT_TRUE(Logged(
        "The AssetBundle '" + other +
        "' can't be loaded because another AssetBundle with the same files is already loaded."));
    // Closing the bundle frees its path for the next open.
    b->Unload(false);
    AssetBundle* again = AssetBundle::LoadFromFile(path);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(), std::vector<AssetBundle*>{again});
}

TEST_F(Bundles, UnloadTrueDestroysLoadedAssetsAndTheBundle) {
    AssetBundle* b = AssetBundle::LoadFromFile(WriteEveryKind());
    Handle<AssetBundle> hb = b;
    Handle<Texture2D> tex = b->LoadAsset<Texture2D>("Assets/Res/ui/bg.png");
    Handle<SpriteAtlas> atlas = b->LoadAsset<SpriteAtlas>("Assets/Res/atlas/common.spriteatlas");
    // This sprite was made by the atlas and has no entry of its own, so it must go when the atlas
    // goes.
    Handle<Sprite> sprite = atlas->GetSprite("a");
    ASSERT_TRUE(tex && sprite);
    b->Unload(true);
    // From here b points to a destroyed bundle; only the handles may be used.
    EXPECT_FALSE(hb);
    EXPECT_FALSE(tex);
    EXPECT_FALSE(atlas);
    EXPECT_FALSE(sprite);
    EXPECT_EQ(detail::OrphanCount(), 0u);
}

TEST_F(Bundles, UnloadFalseKeepsAssetsAliveUntilDestroyedOrShutdown) {
    std::string path = WriteEveryKind();
    AssetBundle* b = AssetBundle::LoadFromFile(path);
    Handle<Texture2D> tex = b->LoadAsset<Texture2D>("Assets/Res/ui/bg.png");
    Handle<TextAsset> text = b->LoadAsset<TextAsset>("assetbundleconfig");
    b->Unload(false);
    ASSERT_TRUE(tex && text);
    EXPECT_EQ(tex->bundle(), nullptr);
    EXPECT_EQ(tex->width(), 37);
    // The texture and the text have both lost their bundle but stay alive until something destroys
    // them.
    EXPECT_EQ(detail::OrphanCount(), 2u);

    // A reopened bundle makes a new object for the same entry.
    AssetBundle* again = AssetBundle::LoadFromFile(path);
    Texture2D* fresh = again->LoadAsset<Texture2D>("Assets/Res/ui/bg.png");
    EXPECT_NE(fresh, tex.Get());

    // Takes effect at once: the handle is empty on the next line and the orphan count falls from 2
    // to 1.
    Engine::DestroyImmediate(tex.Get());
    EXPECT_FALSE(tex);
    EXPECT_EQ(detail::OrphanCount(), 1u);
    Engine::Destroy(text.Get());  // deferred to the end of the frame
    EXPECT_TRUE(text);
    eng().Tick();
    EXPECT_FALSE(text);
    EXPECT_EQ(detail::OrphanCount(), 0u);

    // Destroying a bundle's asset frees it; the next load makes a new one.
    Handle<Texture2D> h = fresh;
    Engine::DestroyImmediate(fresh);
    EXPECT_FALSE(h);
    // Checked only against null, because a new object may be given the address of the freed one.
    EXPECT_NE(again->LoadAsset<Texture2D>("Assets/Res/ui/bg.png"), nullptr);

    Handle<TextAsset> orphan = again->LoadAsset<TextAsset>("assetbundleconfig");
    again->Unload(false);
    EXPECT_TRUE(orphan);
    // Two orphans are alive at this point, the text and the texture loaded just above; shutdown
    // must destroy both.
    eng().Shutdown();
    EXPECT_FALSE(orphan);
    EXPECT_EQ(detail::OrphanCount(), 0u);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(Bundles, BrokenFilesFailCleanlyWithAnErrorLog) {
    AssetBundleWriter good;
    good.Add("a", AssetKind::Text, "hello");
    // Sound archive bytes from which the truncated and bit-flipped files are made.
    std::string valid = keel::testing::ReadFile(WriteBundle("valid", good));

    auto zipWith = [&](const std::string& name, const std::string& index) {
        // A zip whose index.json is the given text.
        std::string path = PathOf(name);
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        // The final 0 leaves the buffer with the caller. libzip reads it when the archive is
        // closed, so index must stay alive until zip_close.
        zip_source_t* s = zip_source_buffer(z, index.data(), index.size(), 0);
        zip_file_add(z, "index.json", s, 0);
        zip_close(z);
        return path;
    };
    struct Case {
        const char* what;
        std::string path;
        const char* log;
    };
    // Half the file loses the directory, which a zip keeps at its end, so the entries can't be
    // found.
    std::string truncated = valid.substr(0, valid.size() / 2);
    keel::testing::WriteFile(PathOf("truncated"), truncated);
    keel::testing::WriteFile(PathOf("garbage"), "this is not a zip file at all");
    std::string bitflip = valid;
    // The zip end record takes the last 22 bytes, so 30 from the end falls just in front of it,
    // among the directory headers.
    bitflip[bitflip.size() - 30] ^= 0x55;  // inside the central directory
    keel::testing::WriteFile(PathOf("bitflip"), bitflip);
    // Where a case is about the kind or a repeated name, its entry points at index.json, which
    // does exist, so the missing-file error can't come first.
    std::vector<Case> cases = {
        {"missing file", PathOf("nothing_here"), "Unable to open archive file: "},
        {"not a zip", PathOf("garbage"), "Unable to open archive file: "},
        {"truncated zip", PathOf("truncated"), "Unable to open archive file: "},
        {"damaged directory", PathOf("bitflip"), "Unable to open archive file: "},
        {"empty index", zipWith("emptyindex", "{}"), "unsupported index format"},
        {"index not JSON", zipWith("badjson", "{not json"), "the index is not a JSON object"},
        {"unknown kind",
         zipWith("kind",
                 R"({"format":1,"assets":[{"name":"a","kind":"mesh","file":"index.json"}]})"),
         "unknown kind 'mesh'"},
        {"missing entry",
         zipWith("entry",
                 R"({"format":1,"assets":[{"name":"a","kind":"text","file":"assets/a"}]})"),
         "names the missing file 'assets/a'"},
        {"listed twice",
         zipWith("twice", R"({"format":1,"assets":[{"name":"a","kind":"text","file":"index.json"},
                                                   {"name":"a","kind":"text","file":"index.json"}]})"),
         "listed twice"},
    };
    // A zip with no index.json at all.
    {
        std::string path = PathOf("noindex");
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        // The source is a string literal, so it outlives the zip_close that reads it.
        zip_file_add(z, "assets/a", zip_source_buffer(z, "x", 1, 0), 0);
        zip_close(z);
        cases.push_back({"index missing", path, "no file 'index.json' in the archive"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        EXPECT_EQ(AssetBundle::LoadFromFile(c.path), nullptr);
        // One failed open logs exactly one error, with no follow-up messages from later stages.
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].first, LogType::Error);
        EXPECT_NE(logs[0].second.find(c.log), std::string::npos) << logs[0].second;
    }
    // A failed open must not leave a half-made bundle in the list.
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(Bundles, DamagedEntriesFailTheirLoadOnly) {
    AssetBundleWriter w;
    // The eight signature bytes are correct and the rest is not, so this gets past the signature
    // check and fails in decoding. The GIF bytes below fail at the signature.
    w.Add("bad.png", AssetKind::Texture2D, "\x89PNG\r\n\x1a\n-not-really");
    w.Add("notpng", AssetKind::Sprite, "GIF89a....");
    w.Add("bad.mat", AssetKind::Material, R"({"properties": {}})");
    // Twenty bytes with the zeros included: a data chunk with no format chunk before it.
    w.Add("bad.wav", AssetKind::AudioClip, std::string("RIFF\0\0\0\0WAVEdata\0\0\0\0", 20));
    w.Add("bad.json", AssetKind::SkeletonData, "{");
    // The 9 x 9 rect does not fit the 4 x 4 image it names. That image is added later, which is
    // fine because names are looked up at load time.
    w.Add("bad.atlas", AssetKind::SpriteAtlas,
          R"({"sprites": [{"name": "x", "texture": "ok.png", "rect": [0, 0, 9, 9]}]})");
    w.Add("ok.png", AssetKind::Texture2D, keel::testing::MakePng(4, 4));
    // Bundle a depends on zzz, which has no entry of its own in the list.
    w.Add("cycle.manifest", AssetKind::Manifest,
          R"({"bundles": [{"name": "a", "dependencies": ["zzz"]}]})");
    // Nested deep enough to overflow the stack when copied; deflated, the bundle stays small.
    const std::string deep = std::string(300000, '[') + std::string(300000, ']');
    // The deep value is placed under children, under a property and at the root, so three kinds of
    // asset each have to enforce the limit.
    w.Add("deep.prefab", AssetKind::Template, R"({"name": "x", "children": )" + deep + "}");
    w.Add("deep.mat", AssetKind::Material, R"({"shader": "s", "properties": {"p": )" + deep + "}}");
    w.Add("deep.json", AssetKind::SkeletonData, deep);
    AssetBundle* b = AssetBundle::LoadFromFile(WriteBundle("damaged", w));
    ASSERT_NE(b, nullptr);
    struct Case {
        const char* name;
        const char* log;
    };
    for (Case c :
         {Case{"bad.png", "bad PNG image"}, Case{"notpng", "not a PNG image"},
          Case{"bad.mat", "needs a text 'shader'"}, Case{"bad.wav", "WAV data before its format"},
          Case{"bad.json", "not valid JSON"}, Case{"bad.atlas", "rect outside its image"},
          Case{"cycle.manifest", "depends on the unlisted 'zzz'"},
          Case{"deep.prefab", "nested deeper than 512 levels"},
          Case{"deep.mat", "nested deeper than 512 levels"},
          Case{"deep.json", "nested deeper than 512 levels"}}) {
        SCOPED_TRACE(c.name);
        logs.clear();
        EXPECT_EQ(b->LoadAsset(c.name), nullptr);
        // The entry's failure is reported once, and the two checks below want both the asset's
        // name and the cause in that one message.
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].second.find(std::string("The asset '") + c.name + "'"),
                  std::string::npos);
        EXPECT_NE(logs[0].second.find(c.log), std::string::npos) << logs[0].second;
    }
    // The good texture still loads after ten failures around it.
    EXPECT_NE(b->LoadAsset<Texture2D>("ok.png"), nullptr);
}

TEST_F(Bundles, AnEntryWhoseBytesAreCorruptedInsideTheZipFailsItsCrc) {
    AssetBundleWriter w;
    std::string text(4000, 'k');
    w.Add("big.txt", AssetKind::Text, text);  // deflated: a flipped byte breaks inflate or the CRC
    std::string path = WriteBundle("crc", w);
    std::string bytes = keel::testing::ReadFile(path);
    size_t at = bytes.find("assets/big.txt");  // local header name; data follows it
    ASSERT_NE(at, std::string::npos);
    // The name is 14 characters long, so this byte lies six past its end. The directory at the end
    // of the archive is untouched, which is why the open succeeds and only the load fails.
    bytes[at + 20] ^= 0x5a;
    keel::testing::WriteFile(path, bytes);
    AssetBundle* b = AssetBundle::LoadFromFile(path);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->LoadAsset("big.txt"), nullptr);
    // The log names the path inside the archive, not just the asset name, which tells archive
    // damage from a decoding error.
    EXPECT_TRUE(LoggedContaining("'assets/big.txt' is damaged"));
}

}  // namespace
