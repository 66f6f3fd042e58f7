// The plain asset kinds: atlas lookup and material property reads.
#include "platform/engine/assets.h"

namespace keel::engine {

Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    for (const auto& s : m_sprites)
        if (s->name() == name) return s.get();
    return nullptr;
}

float Material::GetFloat(const std::string& name) const {
    auto it = m_properties.find(name);
    return it != m_properties.end() && it->is_number() ? it->get<float>() : 0.0f;
}

Color Material::GetColor(const std::string& name) const {
    auto it = m_properties.find(name);
    if (it == m_properties.end() || !it->is_array() || it->size() != 4) return {};
    for (const auto& n : *it)
        if (!n.is_number()) return {};
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
            (*it)[3].get<float>()};
}

std::string Material::GetString(const std::string& name) const {
    auto it = m_properties.find(name);
    return it != m_properties.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace keel::engine
