#pragma once
// UiSession: what `keel run` does for --input, --dump-ui and --dump-ui-file around each frame:
// plays the timeline into the input before the frame, and dumps the UI tree after it.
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

    bool hasTimeline() const { return m_pilot.has_value(); }
    // The timeline has run and the frames after it have passed.
    bool done() const { return m_pilot && m_pilot->finished() && m_settle <= 0; }
    int failures() const { return m_pilot ? m_pilot->failures() : 0; }

private:
    // Frames that still run after the timeline ends, so its last input takes effect.
    static constexpr int SETTLE_FRAMES = 10;

    void Dump(int frame);
    bool WriteDumpFile();

    std::optional<Autopilot> m_pilot;
    std::vector<int> m_dumpFrames;
    bool m_dumpLast = false;
    std::string m_dumpFile;
    nlohmann::json m_dumps = nlohmann::json::array();
    int m_settle = SETTLE_FRAMES;
};

}  // namespace keel::app
