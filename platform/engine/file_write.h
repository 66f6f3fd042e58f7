#pragma once
// Crash-safe file writes: the bytes go to a temporary file in the target's folder, which is
// flushed, synced and renamed over the target, then the folder is synced. A reader sees the old
// file or the whole new one, never a part; a failed write leaves the target as it was.
//
//   auto op = WriteFileAsync(dataDir / "version.txt", "1.1");   // main thread
//   Result<Unit> r = co_await Await(op);   // Failed, StatusCode::Io: "... Permission denied"
//
// WriteFileAsync runs on the engine worker pool and lands on the main thread the frame after the
// write ends (at once without an engine); engine shutdown waits for queued writes rather than
// dropping them. WriteFileAtomically is the same write, here and now;
// any thread. The bytes are moved in; the caller owns the returned operation.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/async_operation.h"
#include "platform/engine/status.h"

namespace keel::engine {

// Failure: StatusCode::Io with the system's text (no space, no permission, a folder in the way).
Status WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

std::shared_ptr<AsyncResult<Unit>> WriteFileAsync(std::filesystem::path target, std::string bytes);

}  // namespace keel::engine
