// The component registry: type lookup, value codecs and the engine's own components.
#include "platform/engine/component_registry.h"

#include <charconv>
#include <cstdlib>

#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/drawers.h"
#include "platform/engine/effects.h"
#include "platform/engine/physics.h"
#include "platform/engine/rect_transform.h"

namespace keel::engine {

namespace detail {

// Names only nlohmann's broad type, so a value of the right type but wrong size reads "expected an
// array of 3 numbers, got array".
std::string JsonTypeError(const nlohmann::json& v, const char* expected) {
    return std::string("expected ") + expected + ", got " + v.type_name();
}

// Goes through text because widening alone would dump 0.1f as 0.10000000149011612; the shortest
// text "0.1", parsed as a double, dumps as 0.1.
nlohmann::json JsonFloat(float f) {
    if (!std::isfinite(f)) return static_cast<double>(f);  // nlohmann writes null for these
    char buf[32];
    // to_chars writes no terminator, and strtod needs one. The shortest form of a float leaves
    // ample room for it in 32 bytes.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

std::string CheckFloats(const nlohmann::json& v, size_t n, const char* expected) {
    if (!v.is_array() || v.size() != n) return JsonTypeError(v, expected);
    for (const auto& e : v)
        if (!e.is_number()) return JsonTypeError(v, expected);
    return "";
}

// Does no size check of its own: v must have passed CheckFloats with the same n.
void ReadFloats(const nlohmann::json& v, float* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = v[i].get<float>();
}

std::string ValueTypeError(const FieldValue& v, const char* expected) {
    // Indexed by v.index(), so the order must follow the alternatives of FieldValue; the assert
    // below catches only a differing count.
    static constexpr const char* NAMES[] = {"a boolean", "an integer", "a number",
                                            "a string",  "a Vec2",     "a Vec3",
                                            "a Quat",    "a Color",    "an object"};
    static_assert(std::size(NAMES) == std::variant_size_v<FieldValue>);
    return std::string("expected ") + expected + ", got " + NAMES[v.index()];
}

std::string FieldCodec<int32_t>::Check(const nlohmann::json& v, const LayoutReferences&) {
    // nlohmann keeps parsed non-negative integers as unsigned. Comparing as uint64_t refuses
    // 3000000000 instead of letting it wrap to a negative.
    if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)) return "";
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        int64_t i = v.get<int64_t>();
        if (i >= INT32_MIN && i <= INT32_MAX) return "";
    }
    return JsonTypeError(v, "a 32-bit integer");
}

}  // namespace detail

const FieldInfo* ComponentType::FindField(std::string_view name) const {
    for (const FieldInfo* f : m_fields)
        if (f->name() == name) return f;
    return nullptr;
}

// Compares exact types against the list built by Register and Base, so a C++ base that was never
// named through Base gives false.
bool ComponentType::IsA(std::type_index type) const {
    for (std::type_index k : m_kinds)
        if (k == type) return true;
    return false;
}

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

// Runs inside Instance's static initialisation, so no Reflect called from here may call Instance.
// A type that uses Base<B> must come after B, or Base throws.
ComponentRegistry::ComponentRegistry() {
    Register<Transform>("Transform");
    Register<RectTransform>("RectTransform");
    Register<Rigidbody>("Rigidbody");
    Register<Collider>("Collider");
    Register<ParticleSystem>("ParticleSystem");
    Register<TrailRenderer>("TrailRenderer");
    Register<ParticleDrawer>("ParticleDrawer");
    Register<MeshDrawer>("MeshDrawer");
    Register<Animator>("Animator");
    Register<AudioSource>("AudioSource");
    Register<Camera>("Camera");
}

// Takes no lock; Register calls it holding the exclusive one. Registering Camera as "Camera" twice
// returns the first entry, while a second name for it throws.
const ComponentType* ComponentRegistry::FindExisting(const std::string& name,
                                                     std::type_index type) const {
    auto byName = m_byName.find(name);
    auto byType = m_byType.find(type);
    if (byName != m_byName.end() && byName->second->type() == type) return byName->second;
    if (byName != m_byName.end())
        throw std::logic_error("component type name already registered: " + name);
    if (byType != m_byType.end())
        throw std::logic_error("component type already registered as " + byType->second->name());
    return nullptr;
}

// Register calls this after Reflect has returned, so a throwing Reflect leaves no entry behind.
// The maps point at heap objects, which stay put when m_types grows.
const ComponentType& ComponentRegistry::Add(std::unique_ptr<ComponentType> type) {
    const ComponentType* raw = type.get();
    m_byName.emplace(raw->name(), raw);
    m_byType.emplace(raw->type(), raw);
    m_types.push_back(std::move(type));
    return *raw;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    // The result outlives the lock because entries are never removed.
    std::shared_lock lock(m_lock);
    auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::Types() const {
    std::shared_lock lock(m_lock);
    std::vector<const ComponentType*> types;
    for (const auto& t : m_types) types.push_back(t.get());
    std::sort(types.begin(), types.end(),
              [](const ComponentType* a, const ComponentType* b) { return a->name() < b->name(); });
    return types;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    std::shared_lock lock(m_lock);
    return FindLocked(type);
}

// For callers already holding m_lock, such as Base during Register. The mutex isn't recursive, so
// Find must not be called there.
const ComponentType* ComponentRegistry::FindLocked(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

}  // namespace keel::engine
