// The plain asset kinds: atlas lookup and material property reads.
#include "platform/engine/assets.h"

namespace keel::engine {

// Looks up sprites and material properties by name and answers a miss, or a property of the wrong
// JSON type, with a neutral value instead of an error.
Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    // Linear search in stored order: the first of two equal names wins.
    for (const auto& s : m_sprites)
        if (s->name() == name) return s.get();
    return nullptr;
}

float Material::GetFloat(const std::string& name) const {
    auto it = m_properties.find(name);
    return it != m_properties.end() && it->is_number() ? it->get<float>() : 0.0f;
}

// Checks the whole array before writing, so out is untouched when this returns false: [1, 0, "x",
// 1] fails at its third element. Integers pass as well as fractions.
bool Material::ReadFour(const std::string& name, std::array<float, 4>& out) const {
    auto it = m_properties.find(name);
    if (it == m_properties.end() || !it->is_array() || it->size() != 4) return false;
    for (const auto& n : *it)
        if (!n.is_number()) return false;
    for (size_t i = 0; i < 4; ++i) out[i] = (*it)[i].get<float>();
    return true;
}

Color Material::GetColor(const std::string& name) const {
    std::array<float, 4> v{};
    if (!ReadFour(name, v)) return {};
    return {v[0], v[1], v[2], v[3]};
}

std::array<float, 4> Material::GetVector(const std::string& name) const {
    std::array<float, 4> v{};
    return ReadFour(name, v) ? v : std::array<float, 4>{};
}

std::string Material::GetString(const std::string& name) const {
    auto it = m_properties.find(name);
    return it != m_properties.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace keel::engine
