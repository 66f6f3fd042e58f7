// Fuzz target: bytes through ReadJson, plain and nested deep; whatever it accepts is copied and
// written out again, the walks a nesting too deep would overflow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/json_reader.h"
#include "tests/fuzz/deep_nesting.h"

namespace {

void Read(std::string_view text) {
    std::string error;
    std::optional<nlohmann::json> j = keel::engine::ReadJson(text, &error);
    if (!j) return;
    nlohmann::json copy = *j;
    (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (auto deep = keel::fuzz::DeepNesting(data, size)) {
        Read(keel::fuzz::Nest("[", "]", deep->levels, deep->inner));
        Read(keel::fuzz::Nest("{\"a\":", "}", deep->levels, deep->inner));
    }
    return 0;
}
