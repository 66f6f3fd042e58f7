#pragma once
// Deep nesting for the fuzz targets: libFuzzer's inputs stay small, far below the nesting depth
// at which a recursive copy or walk would exhaust the stack, so each target also wraps its input
// in as many levels as its first two bytes ask for (up to about half a million).
//
//   if (auto deep = DeepNesting(data, size)) Parse(Nest("[", "]", deep->levels, deep->inner));
//
// Fuzz targets only; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keel::fuzz {

struct Deep {
    size_t levels;
    std::string_view inner;  // the rest of the input
};

inline std::optional<Deep> DeepNesting(const uint8_t* data, size_t size) {
    if (size < 2) return std::nullopt;
    size_t levels = (static_cast<size_t>(data[0]) << 8 | data[1]) * 8;
    return Deep{levels, std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2)};
}

inline std::string Nest(std::string_view open, std::string_view close, size_t levels,
                        std::string_view inner) {
    std::string text;
    text.reserve(levels * (open.size() + close.size()) + inner.size());
    for (size_t i = 0; i < levels; ++i) text += open;
    text += inner;
    for (size_t i = 0; i < levels; ++i) text += close;
    return text;
}

}  // namespace keel::fuzz
