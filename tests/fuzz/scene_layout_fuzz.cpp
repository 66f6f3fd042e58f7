// Fuzz target: bytes as a scene layout, plain and inside deeply nested children and field
// values, through the parse and checks every layout of a downloaded bundle gets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/scene_layout.h"
#include "tests/fuzz/deep_nesting.h"

namespace {

void Parse(const std::string& text) {
    std::string error;
    (void)keel::engine::SceneLayout::Parse(text, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (auto deep = keel::fuzz::DeepNesting(data, size)) {
        std::string inner(deep->inner);
        Parse(keel::fuzz::Nest("{\"children\": [", "]}", deep->levels, inner.empty() ? "{}" : inner));
        Parse("{\"components\": [{\"type\": \"Collider\", \"fields\": {\"center\": " +
              keel::fuzz::Nest("[", "]", deep->levels, inner) + "}}]}");
    }
    return 0;
}
