// The content build's output folders: it replaces only what a build of its own made, never a
// source tree, and both outputs change together or not at all.
#include <gtest/gtest.h>

#include <sstream>

#include "app/pack/output_folders.h"
#include "app/pack/pack_error.h"
#include "app/pack/pack_layout.h"
#include "app/pack_command.h"
#include "tests/app/pack/pack_fixture.h"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(PackTest, FoldersItDidNotMakeAreLeftAlone) {
    struct Case {
        const char* what;
        const char* output;  // OUT/<output> gets a user's file before the build
    };
    for (Case c : {Case{"a server folder of the user's", "server"},
                   Case{"a package folder of the user's", "package"}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        PutFile(out / c.output / "notes.txt", "mine");
        std::string error;
        EXPECT_FALSE(Pack(out, &error));
        EXPECT_EQ(error, (out / c.output).string() +
                             ": exists and was not made by keel pack (no .keel-pack-output in it); "
                             "move it away or remove it");
        EXPECT_EQ(ReadFile(out / c.output / "notes.txt"), "mine");
        EXPECT_FALSE(fs::exists(out / (std::string(c.output) == "server" ? "package" : "server")));
    }
    // Its own outputs are replaced: the marker says so.
    fs::remove_all(out);
    PackOk();
    EXPECT_TRUE(fs::is_regular_file(out / "server" / app::pack::MARKER_FILE));
    EXPECT_TRUE(fs::is_regular_file(out / "package" / app::pack::MARKER_FILE));
    EXPECT_EQ(ReadFile(Server("files.txt")).find(app::pack::MARKER_FILE), std::string::npos);
    PackOk();
}

TEST_F(PackTest, SourceAndOutputMayNotHoldOneAnother) {
    fs::create_directories(root() / "real");
    fs::create_directory_symlink(src, root() / "link-to-src");
    struct Case {
        const char* what;
        fs::path source, output;
        std::string error;
    };
    const Case cases[] = {
        {"empty output", src, "", "OUT: an empty name; give the output folder"},
        {"empty source", "", out, "SRC: an empty name; give the source folder"},
        {"output is the source", src, src,
         src.string() + ": the output folder can't be inside the source tree"},
        {"output through a link into the source", src, root() / "link-to-src" / "build",
         (root() / "link-to-src" / "build").string() +
             ": the output folder can't be inside the source tree"},
        {"source inside the output", src, root(),
         src.string() + ": the source tree can't be inside the output folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream stdOut, stdErr;
        EXPECT_EQ(app::RunPack({c.source, c.output, luaSocket, {}, {}}, stdOut, stdErr), 1);
        EXPECT_EQ(stdErr.str(), "keel pack: " + c.error + "\n");
    }
    EXPECT_TRUE(fs::is_regular_file(src / "bundles.json"));  // the tree is whole
    EXPECT_FALSE(fs::exists(src / "server"));
    EXPECT_FALSE(fs::exists(root() / "server"));
}

// A failure while moving the new outputs in puts every old one back: no new server beside an
// old package.
TEST_F(PackTest, BothOutputsAreSwappedInTogether) {
    fs::path work = root() / "work", dest = root() / "dest";
    for (const char* name : {"server", "package"}) PutFile(dest / name / "v", "old");
    PutFile(work / "server" / "v", "new");  // no work/package: its move fails
    EXPECT_THROW(app::pack::SwapIn(work, dest, {"server", "package"}), app::pack::PackError);
    EXPECT_EQ(ReadFile(dest / "server" / "v"), "old");
    EXPECT_EQ(ReadFile(dest / "package" / "v"), "old");
    EXPECT_EQ(ReadFile(work / "server" / "v"), "new");

    PutFile(work / "package" / "v", "new");
    app::pack::SwapIn(work, dest, {"server", "package"});
    EXPECT_EQ(ReadFile(dest / "server" / "v"), "new");
    EXPECT_EQ(ReadFile(dest / "package" / "v"), "new");
}

}  // namespace
}  // namespace keel::testing
