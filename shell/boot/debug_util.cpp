// DebugUtil: straight forwarding to the engine log.
#include "shell/boot/debug_util.h"

#include "platform/engine/log.h"

namespace keel::shell {

void DebugUtil::Log(const FormatArg& message, const engine::Object*) {
    engine::Log::Info(ToText(message));
}

void DebugUtil::LogWarning(const FormatArg& message, const engine::Object*) {
    engine::Log::Warning(ToText(message));
}

void DebugUtil::LogError(const FormatArg& message, const engine::Object*) {
    engine::Log::Error(ToText(message));
}

}  // namespace keel::shell
