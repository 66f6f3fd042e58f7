#pragma once
// UTF-8 well-formedness for the texts of socket messages: a text written to or read from a
// message is always well-formed UTF-8, with every ill-formed part replaced by U+FFFD.
//
//   std::string clean = ToWellFormedUtf8("a\xFF" "b");  // "a\xEF\xBF\xBD" "b"
//
// Each maximal ill-formed subpart (a lone continuation byte, a truncated sequence, an overlong
// form, an encoded surrogate, a value above U+10FFFF) becomes one U+FFFD, the usual practice of
// UTF-8 decoders. Pure functions; any thread.

#include <string>
#include <string_view>

namespace keel::shell {

// True when `text` is well-formed UTF-8 (the empty text is).
bool IsWellFormedUtf8(std::string_view text);

// `text` with each ill-formed subpart replaced by U+FFFD (EF BF BD); well-formed text comes back
// unchanged.
std::string ToWellFormedUtf8(std::string_view text);

}  // namespace keel::shell
