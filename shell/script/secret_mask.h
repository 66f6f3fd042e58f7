#pragma once
// MaskSecrets: a JSON text fit for a log line, with the values of secret members (login
// tokens, passwords, signatures, session tickets, keys) replaced by "***". JSON texts carried
// inside string members (the "method_params" of a script message) are masked too.
//
//   Log::Info("received: " + MaskSecrets(R"({"uid":"7","token":"abc"})"));   //
//   {"uid":"7","token":"***"}
//
// A text that is not a JSON object or array, or has no secret member, comes back unchanged.
// Any thread.

#include <string>
#include <string_view>

namespace keel::shell {

std::string MaskSecrets(std::string_view text);

}  // namespace keel::shell
