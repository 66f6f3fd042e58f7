#pragma once
// The plain asset kinds a bundle holds: text assets, textures, sprites, sprite atlases, materials,
// audio clips and skeleton data. (Templates and the manifest have their own headers.)
//
//   auto* text = bundle->LoadAsset<TextAsset>("assetbundleconfig");
//   std::span<const uint8_t> raw = text->bytes();
//   auto* atlas = bundle->LoadAsset<SpriteAtlas>("Assets/Res/atlas/common.spriteatlas");
//   Sprite* icon = atlas->GetSprite("icon_gold");   // owned by the atlas
//
// Each is an engine object built on the main thread from data a bundle decoded. Values are
// read-only after loading except the material's properties. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/math.h"

namespace keel::engine {

// Decoded pixels: RGBA, 8 bits a channel, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class TextAsset final : public Asset {
public:
    static constexpr AssetKind KIND = AssetKind::Text;
    TextAsset(std::string name, std::string data)
        : Asset(std::move(name), KIND), m_data(std::move(data)) {}
    // The entry's raw bytes; text() is the same bytes as a string (UTF-8 by convention).
    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(m_data.data()), m_data.size()};
    }
    const std::string& text() const { return m_data; }

private:
    std::string m_data;
};

class Texture2D final : public Asset {
public:
    static constexpr AssetKind KIND = AssetKind::Texture2D;
    Texture2D(std::string name, std::shared_ptr<const Image> image)
        : Asset(std::move(name), KIND), m_image(std::move(image)) {}
    int width() const { return m_image->width; }
    int height() const { return m_image->height; }
    const Image& image() const { return *m_image; }

private:
    std::shared_ptr<const Image> m_image;
};

// A rectangle of an image, in pixels, measured from the image's top-left corner.
class Sprite final : public Asset {
public:
    static constexpr AssetKind KIND = AssetKind::Sprite;
    Sprite(std::string name, std::shared_ptr<const Image> image, Rect rect,
           Vec2 pivot = {0.5f, 0.5f})
        : Asset(std::move(name), KIND), m_image(std::move(image)), m_rect(rect), m_pivot(pivot) {}
    // The sprite's rectangle inside its image; its size is the native pixel size.
    Rect rect() const { return m_rect; }
    float width() const { return m_rect.width; }
    float height() const { return m_rect.height; }
    Vec2 pivot() const { return m_pivot; }  // normalised, (0.5, 0.5) is the centre
    const Image& image() const { return *m_image; }

private:
    std::shared_ptr<const Image> m_image;
    Rect m_rect;
    Vec2 m_pivot;
};

// A named set of sprites. The atlas owns its sprites: they live exactly as long as it does.
class SpriteAtlas final : public Asset {
public:
    static constexpr AssetKind KIND = AssetKind::SpriteAtlas;
    SpriteAtlas(std::string name, std::vector<std::unique_ptr<Sprite>> sprites)
        : Asset(std::move(name), KIND), m_sprites(std::move(sprites)) {}
    // The sprite with that name, or nullptr. Borrowed: the atlas owns it.
    Sprite* GetSprite(std::string_view name) const;
    int spriteCount() const { return static_cast<int>(m_sprites.size()); }
    const std::vector<std::unique_ptr<Sprite>>& sprites() const { return m_sprites; }

private:
    std::vector<std::unique_ptr<Sprite>> m_sprites;  // in the atlas file's order
};

// A shader name and its properties: numbers, colours/vectors (arrays of numbers) and texts.
class Material final : public Asset {
public:
    static constexpr AssetKind KIND = AssetKind::Material;
    Material(std::string name, std::string shader, nlohmann::json properties)
        : Asset(std::move(name), KIND),
          m_shader(std::move(shader)),
          m_properties(std::move(properties)) {}
    const std::string& shaderName() const { return m_shader; }
    const nlohmann::json& properties() const { return m_properties; }
    bool HasProperty(const std::string& name) const { return m_properties.contains(name); }
    // 0 / white / empty when the property is missing or of another type.
    float GetFloat(const std::string& name) const;
    Color GetColor(const std::string& name) const;
    std::string GetString(const std::string& name) const;
    // A vector of four numbers (a clip rectangle, an offset); zeros when missing.
    std::array<float, 4> GetVector(const std::string& name) const;
    void SetFloat(const std::string& name, float value) { m_properties[name] = value; }
    void SetColor(const std::string& name, Color c) { m_properties[name] = {c.r, c.g, c.b, c.a}; }
    void SetVector(const std::string& name, std::array<float, 4> v) {
        m_properties[name] = {v[0], v[1], v[2], v[3]};
    }

private:
    // The four numbers of an array property; false when it is missing or of another form.
    bool ReadFour(const std::string& name, std::array<float, 4>& out) const;

    std::string m_shader;
    nlohmann::json m_properties;  // an object
};

class AudioClip final : public Asset {
public:
    static constexpr AssetKind KIND = AssetKind::AudioClip;
    enum class Format { Wav, Ogg };
    struct Info {
        Format format = Format::Wav;
        int frequency = 0;  // samples a second
        int channels = 0;
        int64_t samples = 0;  // per channel
    };
    // pcm: the decoded samples, interleaved, info.samples * info.channels of them.
    AudioClip(std::string name, Info info, std::string data, std::vector<int16_t> pcm = {})
        : Asset(std::move(name), KIND),
          m_info(info),
          m_data(std::move(data)),
          m_pcm(std::move(pcm)) {}
    // Seconds, read from the file.
    float length() const {
        return m_info.frequency > 0
                   ? static_cast<float>(static_cast<double>(m_info.samples) / m_info.frequency)
                   : 0.0f;
    }
    int frequency() const { return m_info.frequency; }
    int channels() const { return m_info.channels; }
    int64_t samples() const { return m_info.samples; }
    Format format() const { return m_info.format; }
    // The encoded file as stored in the bundle.
    const std::string& data() const { return m_data; }
    // The decoded samples, 16 bits, interleaved by channel.
    std::span<const int16_t> pcm() const { return m_pcm; }

private:
    Info m_info;
    std::string m_data;
    std::vector<int16_t> m_pcm;
};

// Skeletal-animation data: a JSON document kept as text and parsed.
class SkeletonDataAsset final : public Asset {
public:
    static constexpr AssetKind KIND = AssetKind::SkeletonData;
    SkeletonDataAsset(std::string name, std::string text, nlohmann::json json)
        : Asset(std::move(name), KIND), m_text(std::move(text)), m_json(std::move(json)) {}
    const std::string& text() const { return m_text; }
    const nlohmann::json& json() const { return m_json; }

private:
    std::string m_text;
    nlohmann::json m_json;
};

}  // namespace keel::engine
