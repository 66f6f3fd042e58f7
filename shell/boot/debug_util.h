#pragma once
// DebugUtil: unconditional forwarding of a message to the engine log at the log, warning or error
// level. Use it where a line must always be logged; GameLogger adds per-level switches.
//
//   DebugUtil::Log("window opened");
//   DebugUtil::LogError(FormatComposite("socket error {0}", code));
//
// Any thread (the engine log takes messages from every thread). The context, an engine object
// the entry refers to, is borrowed for the call and does not change the logged text.

#include "platform/engine/object_fwd.h"
#include "shell/base/composite_format.h"

namespace keel::shell {

class DebugUtil {
public:
    // `message` is logged in its text form (see ToText): text as it stands, numbers, booleans.
    static void Log(const FormatArg& message, const engine::Object* context = nullptr);
    static void LogWarning(const FormatArg& message, const engine::Object* context = nullptr);
    static void LogError(const FormatArg& message, const engine::Object* context = nullptr);
};

}  // namespace keel::shell
