// UiSession: the timeline and the dumps of a `keel run`.
#include "app/autopilot/ui_session.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/autopilot/ui_dump.h"
#include "platform/engine/log.h"
#include "platform/render/snapshot.h"

namespace keel::app {
namespace {

// A frame number from 1 up, or 0 for "last"; nullopt for anything else.
std::optional<int> ParseFrame(const std::string& text) {
    // 0 can stand for "last" because the check below refuses numbers under 1.
    if (text == "last") return 0;
    int frame = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frame);
    // from_chars stops at the first character that is not part of the number, so "12x" converts to
    // 12 and is caught by the end test. Numbers too large for an int are caught by ec.
    if (ec != std::errc() || end != text.data() + text.size() || frame < 1) return std::nullopt;
    return frame;
}

}  // namespace

// Fills a local session and returns it when all options have passed, so on an error the caller
// gets the message and no partly set up session.
std::optional<UiSession> UiSession::Create(const UiSessionOptions& options, std::string* error) {
    UiSession session;
    if (!options.input.empty()) {
        std::string why;
        std::optional<std::vector<AutopilotAction>> actions = LoadTimeline(options.input, &why);
        if (!actions) {
            *error = "--input " + why;
            return std::nullopt;
        }
        session.m_pilot.emplace(std::move(*actions));
    }
    for (const std::string& text : options.dumpFrames) {
        std::optional<int> frame = ParseFrame(text);
        if (!frame) {
            *error = "--dump-ui takes a frame number from 1 up or \"last\", not '" + text + "'";
            return std::nullopt;
        }
        if (*frame == 0)
            session.m_dumpLast = true;
        else
            session.m_dumpFrames.push_back(*frame);
    }
    session.m_dumpFile = options.dumpFile;
    for (const std::string& text : options.snapshots) {
        // Splits at the first colon, so a path may contain more of them: "120:C:/out/a.png" gives
        // frame 120 and "C:/out/a.png".
        const size_t colon = text.find(':');
        std::optional<int> frame = colon == std::string::npos ? std::nullopt : ParseFrame(text.substr(0, colon));
        const std::string file = colon == std::string::npos ? "" : text.substr(colon + 1);
        if (!frame || file.size() < 5 || !file.ends_with(".png")) {
            *error = "--snapshot takes FRAME:FILE.png (FRAME a frame number from 1 up or \"last\"), "
                     "not '" + text + "'";
            return std::nullopt;
        }
        // This path is used as given and may name folders, unlike the timeline's snapshots, which
        // are placed under m_snapshotFolder.
        session.m_snapshots.push_back({*frame, file});
    }
    session.m_snapshotFolder = options.snapshotFolder;
    return session;
}

// Once the timeline has finished, each call counts m_settle down instead. If the last action ends
// in frame 50, frames 51 to 60 take it from 10 to 0 and done() turns true.
void UiSession::BeforeFrame() {
    if (!m_pilot) return;
    if (m_pilot->finished())
        --m_settle;
    else
        m_pilot->BeforeFrame();
}

// Must follow the frame's Tick, so that dumps and pictures show the effect of the input given in
// BeforeFrame.
void UiSession::AfterFrame(int frame) {
    for (int f : m_dumpFrames)
        if (f == frame) Dump(frame);
    for (const FrameSnapshot& s : m_snapshots)
        if (s.frame == frame) Snapshot(s.path);
    // Taking the names empties the pilot's list, so a snapshot is drawn for one frame and not
    // repeated on the next.
    if (m_pilot)
        for (const std::string& name : m_pilot->TakeSnapshots())
            Snapshot((std::filesystem::path(m_snapshotFolder) / name).string());
}

// Handles the entries asked for as "last", which are kept out of AfterFrame: dumps through
// m_dumpLast, snapshots through frame 0. The file is written once more to learn whether it
// succeeds, and so that it exists as an empty array even when no dump was taken.
bool UiSession::Finish(int frame) {
    if (m_dumpLast) Dump(frame);
    for (const FrameSnapshot& s : m_snapshots)
        if (s.frame == 0) Snapshot(s.path);
    return m_dumpFile.empty() || WriteDumpFile();
}

void UiSession::Dump(int frame) {
    nlohmann::json dump = DumpUi(frame);
    if (m_dumpFile.empty()) {
        // dump() without an indent keeps the document on one line, and endl flushes it so a reader
        // gets it at once.
        std::cout << dump.dump() << std::endl;
        return;
    }
    m_dumps.push_back(std::move(dump));
    WriteDumpFile();  // after every dump, so a run that stops early leaves what it dumped
}

// The path goes to stderr to leave stdout to the JSON dumps. A failure does not end the run; the
// first one is kept for snapshotError().
void UiSession::Snapshot(const std::string& path) {
    std::string error;
    if (render::WriteSnapshot(path, &error)) {
        std::cerr << "snapshot: " << std::filesystem::absolute(path).lexically_normal().string() << "\n";
        return;
    }
    engine::Log::Error("snapshot: " + error);
    if (m_snapshotError.empty()) m_snapshotError = error;
}

// Rewrites the whole array each time, since appending would not leave a valid JSON document.
bool UiSession::WriteDumpFile() {
    std::ofstream out(m_dumpFile, std::ios::binary | std::ios::trunc);
    out << m_dumps.dump(1) << "\n";
    // Writes are buffered, so some errors show up only on the flush. A file that could not be
    // opened is caught here too, as the stream is already in a failed state.
    if (!out.flush()) {
        engine::Log::Error("--dump-ui-file: cannot write " + m_dumpFile);
        return false;
    }
    return true;
}

}  // namespace keel::app
