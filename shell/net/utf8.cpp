// UTF-8 validation and replacement of ill-formed subparts by U+FFFD.
#include "shell/net/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace keel::shell {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `i`, or 0 when it is ill-formed; in that case
// `subpart` receives the length of its maximal ill-formed subpart (at least 1).
std::size_t SequenceLength(std::string_view s, std::size_t i, std::size_t& subpart) {
    const auto lead = static_cast<uint8_t>(s[i]);
    if (lead < 0x80) return 1;
    std::size_t trail = 0;
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        if (lead == 0xF0) lo = 0x90;  // no overlong forms
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        subpart = 1;
        return 0;
    }
    std::size_t j = i + 1;
    for (std::size_t k = 0; k < trail; ++k, ++j) {
        const uint8_t min = k == 0 ? lo : 0x80;
        const uint8_t max = k == 0 ? hi : 0xBF;
        if (j >= s.size() || static_cast<uint8_t>(s[j]) < min || static_cast<uint8_t>(s[j]) > max) {
            subpart = j - i;
            return 0;
        }
    }
    return trail + 1;
}

}  // namespace

bool IsWellFormedUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII, eight bytes at a time.
        uint64_t word = 0;
        if (text.size() - i >= sizeof word) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += sizeof word;
                continue;
            }
        }
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t subpart = 0;
        const std::size_t n = SequenceLength(text, i, subpart);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string ToWellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t subpart = 0;
        const std::size_t n = SequenceLength(text, i, subpart);
        if (n == 0) {
            out.append(REPLACEMENT);
            i += subpart;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace keel::shell
