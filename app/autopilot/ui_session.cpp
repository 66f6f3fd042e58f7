// UiSession: the timeline and the dumps of a `keel run`.
#include "app/autopilot/ui_session.h"

#include <charconv>
#include <fstream>
#include <iostream>

#include "app/autopilot/ui_dump.h"
#include "platform/engine/log.h"

namespace keel::app {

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
        if (text == "last") {
            session.m_dumpLast = true;
            continue;
        }
        int frame = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frame);
        if (ec != std::errc() || end != text.data() + text.size() || frame < 1) {
            *error = "--dump-ui takes a frame number from 1 up or \"last\", not '" + text + "'";
            return std::nullopt;
        }
        session.m_dumpFrames.push_back(frame);
    }
    session.m_dumpFile = options.dumpFile;
    return session;
}

void UiSession::BeforeFrame() {
    if (!m_pilot) return;
    if (m_pilot->finished())
        --m_settle;
    else
        m_pilot->BeforeFrame();
}

void UiSession::AfterFrame(int frame) {
    for (int f : m_dumpFrames)
        if (f == frame) Dump(frame);
}

bool UiSession::Finish(int frame) {
    if (m_dumpLast) Dump(frame);
    return m_dumpFile.empty() || WriteDumpFile();
}

void UiSession::Dump(int frame) {
    nlohmann::json dump = DumpUi(frame);
    if (m_dumpFile.empty()) {
        std::cout << dump.dump() << std::endl;
        return;
    }
    m_dumps.push_back(std::move(dump));
    WriteDumpFile();  // after every dump, so a run that stops early leaves what it dumped
}

bool UiSession::WriteDumpFile() {
    std::ofstream out(m_dumpFile, std::ios::binary | std::ios::trunc);
    out << m_dumps.dump(1) << "\n";
    if (!out.flush()) {
        engine::Log::Error("--dump-ui-file: cannot write " + m_dumpFile);
        return false;
    }
    return true;
}

}  // namespace keel::app
