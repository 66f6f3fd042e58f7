#pragma once
// UiSession: what `keel run` does for --input, --dump-ui, --dump-ui-file and --snapshot around
// each frame: plays the timeline into the input before the frame, and dumps the UI tree and
// draws the snapshots after it (those asked for by frame, and the timeline's own, which go into
// the snapshot folder). Each snapshot written is named on stderr ("snapshot: PATH").
//
//   std::optional<UiSession> ui = UiSession::Create({"flow.json", {"120", "last"}, ""}, &error);
//   for (int frame = 1; ...; ++frame) { ui->BeforeFrame(); engine.Tick(); ui->AfterFrame(frame); }
//   ui->Finish();   // the "last" dump, and the dump file
//
// Dumps go to stdout, one JSON document per line, or into the dump file as one JSON array
// (rewritten after each dump).
// Main thread only.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autopilot/autopilot.h"

namespace keel::app {

struct UiSessionOptions {
    std::string input;                   // timeline file; "" for none
    std::vector<std::string> dumpFrames;  // frame numbers from 1, or "last"
    std::string dumpFile;                // "" for stdout
    std::vector<std::string> snapshots;  // "FRAME:FILE.png", FRAME as in dumpFrames
    std::string snapshotFolder;          // where the timeline's snapshots go
};

class UiSession {
public:
    // nullopt with *error ("--input FILE: entry 2: ...", "--dump-ui: ...") for bad options.
    static std::optional<UiSession> Create(const UiSessionOptions& options, std::string* error);

    void BeforeFrame();
    void AfterFrame(int frame);
    // Dumps "last" (as frame `frame`) and writes the dump file; false, after logging, when the
    // file cannot be written.
    bool Finish(int frame);
    // The first snapshot that could not be drawn or written ("" when none failed).
    const std::string& snapshotError() const { return m_snapshotError; }

    bool hasTimeline() const { return m_pilot.has_value(); }
    // The timeline has run and the frames after it have passed.
    bool done() const { return m_pilot && m_pilot->finished() && m_settle <= 0; }
    int failures() const { return m_pilot ? m_pilot->failures() : 0; }

private:
    // Frames that still run after the timeline ends, so its last input takes effect.
    static constexpr int SETTLE_FRAMES = 10;

    void Dump(int frame);
    bool WriteDumpFile();
    void Snapshot(const std::string& path);

    struct FrameSnapshot {
        int frame;  // 0: the last
        std::string path;
    };

    std::optional<Autopilot> m_pilot;
    std::vector<int> m_dumpFrames;
    bool m_dumpLast = false;
    std::string m_dumpFile;
    nlohmann::json m_dumps = nlohmann::json::array();
    int m_settle = SETTLE_FRAMES;
    std::vector<FrameSnapshot> m_snapshots;
    std::string m_snapshotFolder;
    std::string m_snapshotError;
};

}  // namespace keel::app
