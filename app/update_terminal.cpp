// UpdateTerminal: the progress line and the prompts of the update panel on the command line.
#include "app/update_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace keel::app {

namespace {

constexpr double PLAIN_LINE_INTERVAL = 0.5;  // seconds between plain progress lines
constexpr double MAX_RETRY_PAUSE = 30;

std::string Megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

}  // namespace

std::optional<int> UpdateTerminal::Frame(shell::UpdateView* view) {
    if (!view) return std::nullopt;
    ShowProgress(*view);
    using Prompt = shell::UpdateView::Prompt;
    switch (view->prompt()) {
        case Prompt::None:
            m_asked.clear();
            return std::nullopt;
        case Prompt::Agreement: {
            if (m_options.acceptAgreement) {
                engine::Log::Info("Agreement accepted (--accept-agreement)");
                view->OnXieyiOk();
                return std::nullopt;
            }
            if (!m_options.interactive) {
                std::cerr << "keel run: the agreement prompt is showing and nobody can answer it "
                             "(--accept-agreement answers it)\n";
                return EXIT_UNANSWERED;
            }
            std::optional<bool> yes = Ask("Accept the user agreement? [y/n] ");
            if (yes && *yes) view->OnXieyiOk();
            if (yes && !*yes) view->OnXieyiCancel();
            return std::nullopt;
        }
        case Prompt::Retry: {
            const double now = engine::Time::realtimeSinceStartup();
            if (m_retriesUsed < m_options.retries) {
                if (m_retryAt < 0) {
                    double pause = std::min(MAX_RETRY_PAUSE, double(1 << std::min(m_retriesUsed, 5)));
                    m_retryAt = now + pause;
                    std::cout << "update failed: " << view->failure() << "; retry "
                              << m_retriesUsed + 1 << " of " << m_options.retries << " in " << pause
                              << " s" << std::endl;
                }
                if (now >= m_retryAt) {
                    ++m_retriesUsed;
                    m_retryAt = -1;
                    view->OnRetry();
                }
                return std::nullopt;
            }
            if (!m_options.interactive) {
                std::cerr << "keel run: the update failed and no retry is left: " << view->failure()
                          << "\n";
                return EXIT_UPDATE_FAILED;
            }
            std::optional<bool> yes = Ask("update failed: " + view->failure() + ". Retry? [y/n] ");
            if (yes && *yes) view->OnRetry();
            if (yes && !*yes) return EXIT_UPDATE_FAILED;
            return std::nullopt;
        }
        case Prompt::ReDownload: {
            if (!view->loadEnded) return std::nullopt;
            if (!m_options.interactive) {
                std::cerr << "keel run: a new package must be installed (the store-page prompt is "
                             "showing)\n";
                return EXIT_NEW_PACKAGE;
            }
            std::optional<bool> yes =
                Ask("A new package must be installed. Open the store page? [y/n] ");
            if (!yes) return std::nullopt;
            if (*yes) {
                view->OnDownloadOk();
                std::cout << "store page: " << engine::Application::LastOpenedURL() << std::endl;
            }
            return EXIT_NEW_PACKAGE;
        }
    }
    return std::nullopt;
}

void UpdateTerminal::ShowProgress(const shell::UpdateView& view) {
    if (view.total == 0) return;
    const double now = engine::Time::realtimeSinceStartup();
    const double elapsed = std::max(1e-3, now - view.batchStartedAt);
    std::string line = "update: " + std::to_string(view.current) + "/" +
                       std::to_string(view.total) + " files, " + Megabytes(double(view.bytesDone)) +
                       ", " + Megabytes(double(view.bytesDone) / elapsed) + "/s, v" +
                       view.localVersionStr + " -> " +
                       (view.targetVersionStr.empty() ? std::string("package files")
                                                      : "v" + view.targetVersionStr);
    const bool finished = view.current >= view.total;
    // The rate changes every frame; only a change in the counts is news.
    std::string counts = line.substr(0, line.find(" files"));
    if (counts == m_lastLine.substr(0, m_lastLine.find(" files")) && !(finished && m_lineOpen))
        return;
    if (m_options.redraw) {
        std::cout << "\r" << line << "\033[K" << (finished ? "\n" : "") << std::flush;
        m_lineOpen = !finished;
    } else if (finished || now - m_lastPrint >= PLAIN_LINE_INTERVAL) {
        std::cout << line << std::endl;
        m_lastPrint = now;
    } else {
        return;
    }
    m_lastLine = line;
}

std::optional<bool> UpdateTerminal::Ask(const std::string& question) {
    if (m_asked != question) {
        if (m_lineOpen) std::cout << "\n";
        m_lineOpen = false;
        std::cout << question << std::flush;
        m_asked = question;
        m_input.clear();
    }
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    while (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP))) {
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1) return false;  // end of input: no
        if (c != '\n') {
            m_input += c;
            continue;
        }
        std::string answer = m_input;
        m_input.clear();
        m_asked.clear();
        return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
    }
    return std::nullopt;
}

}  // namespace keel::app
