// The ease names as field enum names.
#include "platform/tween/tween_fields.h"

#include <vector>

namespace keel::tween {

std::span<const engine::EnumName> EaseFieldNames() {
    static const std::vector<engine::EnumName> NAMES = [] {
        std::vector<engine::EnumName> names;
        for (const EaseName& e : EaseNames())
            names.push_back({e.name, static_cast<int32_t>(e.ease)});
        return names;
    }();
    return NAMES;
}

}  // namespace keel::tween
