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
    auto options = std::make_shared<pack::PackOptions>();
    auto newKey = std::make_shared<std::filesystem::path>();
    CLI::App* cmd =
        app.add_subcommand("pack", "build the content: SRC to OUT/server and OUT/package");
    CLI::Option* src = cmd->add_option("SRC", options->source, "the source tree");
    CLI::Option* out = cmd->add_option("OUT", options->output, "the output folder");
    cmd->add_option("--lua-socket", options->luaSocketFolder, "the folder of LuaSocket's Lua files")
        ->capture_default_str();
    cmd->add_option("--signing-key", options->signingKey,
                    "sign the set with this key file (files.txt.sig, \"updatePublicKey\")");
    CLI::Option* make = cmd->add_option("--new-signing-key", *newKey,
                                        "write a new signing key pair's secret key to FILE and stop");
    make->excludes(src)->excludes(out);
    cmd->callback([options, newKey, make, src, out, exitCode] {
        if (make->count() > 0) {
            *exitCode = RunNewSigningKey(*newKey, std::cout, std::cerr);
            return;
        }
        if (src->count() == 0 || out->count() == 0)
            throw CLI::RequiredError("SRC and OUT (or --new-signing-key FILE)");
        shell::RegisterShellComponents();  // layouts may name the shell's components
        *exitCode = RunPack(*options, std::cout, std::cerr);
    });
}

}  // namespace keel::app
