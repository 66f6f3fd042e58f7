// `keel pack`: the content build from the command line.
#include "app/pack_command.h"

#include "shell/boot/shell_components.h"

#include <iostream>
#include <memory>

namespace keel::app {

int RunPack(const pack::PackOptions& options, std::ostream& out, std::ostream& err) {
    pack::PackSummary summary;
    std::string error;
    if (!pack::BuildContent(options, &summary, &error)) {
        err << "keel pack: " << error << "\n";
        return 1;
    }
    out << "keel pack: " << summary.bundles << " bundles (" << summary.assets << " assets), "
        << summary.scriptBundles << " script bundles (" << summary.scripts << " scripts) in "
        << options.output.string() << "\n";
    return 0;
}

void AddPackCommand(CLI::App& app, int* exitCode) {
    auto options = std::make_shared<pack::PackOptions>();
    CLI::App* cmd =
        app.add_subcommand("pack", "build the content: SRC to OUT/server and OUT/package");
    cmd->add_option("SRC", options->source, "the source tree")->required();
    cmd->add_option("OUT", options->output, "the output folder")->required();
    cmd->add_option("--lua-socket", options->luaSocketFolder, "the folder of LuaSocket's Lua files")
        ->capture_default_str();
    cmd->callback([options, exitCode] {
        shell::RegisterShellComponents();  // layouts may name the shell's components
        *exitCode = RunPack(*options, std::cout, std::cerr);
    });
}

}  // namespace keel::app
