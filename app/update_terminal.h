#pragma once
// UpdateTerminal: the update panel on the command line. Each frame it mirrors the panel's
// progress as one line (files done / total, bytes, rate, current version -> new version), redrawn
// in place on a terminal and printed as plain lines otherwise, and answers the panel's prompts:
// from the options (--accept-agreement, --retry N with a growing pause), from questions on
// standard input when it is a terminal, or by ending the run with the prompt's exit code.
//
//   UpdateTerminal terminal({.acceptAgreement = true, .retries = 2});
//   for (;;) { engine.Tick(); if (auto code = terminal.Frame(view)) return *code; }
//
// Main thread only. Owns nothing of the panel; reads it and presses its buttons.

#include <optional>
#include <string>

#include "shell/update/update_view.h"

namespace keel::app {

// The run's exit codes besides 0 (the writable folder holds the complete current set).
inline constexpr int EXIT_NEW_PACKAGE = 3;    // the re-download prompt is showing
inline constexpr int EXIT_UPDATE_FAILED = 4;  // the update failed and no retry is left
inline constexpr int EXIT_UNANSWERED = 5;     // a prompt nobody can answer in this run

class UpdateTerminal {
public:
    struct Options {
        bool acceptAgreement = false;
        int retries = 0;           // retries answered without asking
        bool interactive = false;  // standard input is a terminal: prompts become questions
        bool redraw = false;       // standard output is a terminal: the progress line is redrawn
    };

    explicit UpdateTerminal(Options options) : m_options(options) {}

    // Mirrors the panel and answers its prompt; an exit code when the run must end. `view` may be
    // empty (before the boot scene is built, or after the panel is closed).
    std::optional<int> Frame(shell::UpdateView* view);
    // A question is on screen and not yet answered (the run's stop points wait for it).
    bool asking() const { return !m_asked.empty(); }

private:
    void ShowProgress(const shell::UpdateView& view);
    // Asks once; the answer (true for yes) once a line has been read.
    std::optional<bool> Ask(const std::string& question);

    Options m_options;
    int m_retriesUsed = 0;
    double m_retryAt = -1;  // realtime at which the pending automatic retry is pressed
    std::string m_asked;    // the question on screen
    std::string m_input;    // the answer read so far
    std::string m_lastLine;
    double m_lastPrint = -1;
    bool m_lineOpen = false;  // a redrawn progress line is on screen without its line feed
};

}  // namespace keel::app
