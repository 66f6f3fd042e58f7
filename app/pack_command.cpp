// `keel pack`: the content build from the command line.
#include "app/pack_command.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>

#include "app/pack/component_list.h"
#include "shell/boot/shell_components.h"

namespace keel::app {

namespace {

// A progress line on a terminal, shown once a build has taken a few seconds: quick builds and
// builds whose stderr is a file or pipe print nothing extra.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : m_err(err), m_start(Clock::now()) {}
    ~ProgressLine() {
        if (m_shown) m_err << "\n";
    }
    void Show(const std::string& step) {
        auto now = Clock::now();
        if (now - m_start < SHOW_AFTER || now - m_last < EVERY) return;
        m_last = now;
        m_shown = true;
        m_err << "\r\033[Kkeel pack: " << step << std::flush;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds SHOW_AFTER{3};
    static constexpr std::chrono::milliseconds EVERY{200};
    std::ostream& m_err;
    Clock::time_point m_start, m_last;
    bool m_shown = false;
};

struct PackCommandOptions {
    pack::PackOptions build;
    bool listComponents = false;
};

}  // namespace

int RunPack(const pack::PackOptions& options, std::ostream& out, std::ostream& err) {
    pack::PackSummary summary;
    std::string error;
    bool built;
    {
        pack::PackOptions withProgress = options;
        std::unique_ptr<ProgressLine> progress;
        // Only the real stderr on a terminal gets the line (not a log file, pipe or test).
        if (!withProgress.progress && &err == &std::cerr && ::isatty(STDERR_FILENO)) {
            progress = std::make_unique<ProgressLine>(err);
            withProgress.progress = [&progress](const std::string& step) { progress->Show(step); };
        }
        built = pack::BuildContent(withProgress, &summary, &error);
    }
    if (!built) {
        err << "keel pack: " << error << "\n";
        return 1;
    }
    out << "keel pack: " << summary.bundles << " bundles (" << summary.assets << " assets), "
        << summary.scriptBundles << " script bundles (" << summary.scripts << " scripts) in "
        << options.output.string() << "\n";
    return 0;
}

int RunNewSigningKey(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
    std::string publicKey, error;
    if (!pack::WriteNewSigningKey(file, &publicKey, &error)) {
        err << "keel pack: " << error << "\n";
        return 1;
    }
    out << "keel pack: new signing key in " << file.string() << " (keep it secret); public key "
        << publicKey << "\n";
    return 0;
}

void AddPackCommand(CLI::App& app, int* exitCode) {
    auto options = std::make_shared<PackCommandOptions>();
    auto newKey = std::make_shared<std::filesystem::path>();
    CLI::App* cmd =
        app.add_subcommand("pack", "build the content: SRC to OUT/server and OUT/package");
    CLI::Option* src = cmd->add_option("SRC", options->build.source, "the source tree");
    CLI::Option* out = cmd->add_option("OUT", options->build.output, "the output folder");
    cmd->add_option("--lua-socket", options->build.luaSocketFolder,
                    "the folder of LuaSocket's Lua files")
        ->capture_default_str();
    cmd->add_option("--signing-key", options->build.signingKey,
                    "sign the set with this key file (files.txt.sig, \"updatePublicKey\")");
    CLI::Option* make = cmd->add_option("--new-signing-key", *newKey,
                                        "write a new signing key pair's secret key to FILE and stop");
    make->excludes(src)->excludes(out);
    CLI::Option* list =
        cmd->add_flag("--list-components", options->listComponents,
                      "print the component types a layout may use, with their fields and stop");
    list->excludes(src)->excludes(out)->excludes(make);
    cmd->callback([options, newKey, make, src, out, exitCode] {
        if (make->count() > 0) {
            *exitCode = RunNewSigningKey(*newKey, std::cout, std::cerr);
            return;
        }
        shell::RegisterShellComponents();  // layouts may name the shell's components
        if (options->listComponents) {
            std::cout << pack::ComponentListText();
            *exitCode = 0;
            return;
        }
        if (src->count() == 0 || out->count() == 0)
            throw CLI::RequiredError("SRC and OUT (or --new-signing-key FILE, --list-components)");
        *exitCode = RunPack(options->build, std::cout, std::cerr);
    });
}

}  // namespace keel::app
