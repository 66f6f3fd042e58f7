// Fuzz target: bytes as a package's settings.json, plain and with a deeply nested member.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/base/package_settings.h"
#include "tests/fuzz/deep_nesting.h"

namespace {

void Parse(std::string_view text) {
    std::string error;
    (void)keel::shell::PackageSettings::Parse(text, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (auto deep = keel::fuzz::DeepNesting(data, size))
        Parse("{\"applicationId\": \"a\", \"extra\": " +
              keel::fuzz::Nest("[", "]", deep->levels, deep->inner) + "}");
    return 0;
}
