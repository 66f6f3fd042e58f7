// `keel nrbf dump` / `keel xml dump`: typed and raw dumps of the fixtures, damaged files.
#include "app/nrbf_command.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/platform/formats/fixtures.h"

namespace keel::app {
namespace {

using formats::testing::ExpectedJson;
using formats::testing::FixturePath;

// What one command run leaves behind: its exit code and the text of both streams. Keeping the
// streams apart lets a test check that a failed run prints nothing to out and puts its reason in
// err.
struct Outcome {
    int rc;
    std::string out;
    std::string err;
};

// Calls the command functions directly with string streams, so no command-line parsing takes part.
// An empty `as` asks RunNrbfDump for the raw record graph instead of a typed object.
Outcome Dump(bool xml, const std::string& file, const std::string& as) {
    std::ostringstream out, err;
    int rc = xml ? RunXmlDump(file, as, out, err) : RunNrbfDump(file, as, out, err);
    return {rc, out.str(), err.str()};
}

TEST(NrbfCommand, PrintsTheTypedObject) {
    struct Case {
        bool xml;
        const char* file;
        const char* as;
        const char* expected;
    } cases[] = {
        {false, "config.bin", "AssetBundleConfig", "config.json"},
        {false, "buff.bin", "BuffData", "buff.json"},
        {true, "config.xml", "AssetBundleConfig", "config.xml.json"},
        {true, "buff.xml", "BuffData", "buff.xml.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Outcome r = Dump(c.xml, FixturePath(c.file), c.as);
        // Stops here on failure, because parsing the output of a failed run as JSON would throw
        // and hide the message in r.err.
        ASSERT_EQ(r.rc, 0) << r.err;
        // Both sides are parsed first, so key order and whitespace don't matter, only the values.
        EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(ExpectedJson(c.expected)));
    }
}

TEST(NrbfCommand, PrintsTheRecordGraphWithoutAType) {
    Outcome r = Dump(false, FixturePath("buff_empty.bin"), "");
    ASSERT_EQ(r.rc, 0) << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out);
    // j is not const, so a missing key or index yields null and fails the comparison instead of
    // being undefined behaviour.
    EXPECT_EQ(j["objects"][0]["class"], "BuffData");
    EXPECT_EQ(j["objects"][0]["members"][0]["name"], "AllBuffDic");
}

TEST(NrbfCommand, DamagedOrMissingFilesExitNonZeroWithTheError) {
    std::string damaged = (std::filesystem::temp_directory_path() / "keel_nrbf_damaged.bin").string();
    {
        std::string bytes = formats::testing::ReadText("config.bin");
        // Cuts the stream off in the middle. resize() would pad a shorter file with zero bytes, so
        // the fixture must stay longer than 200 bytes.
        bytes.resize(200);
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Dump opens the file.
        std::ofstream(damaged, std::ios::binary) << bytes;
    }
    // The raw and the typed dump must both fail on the same cut file, with no partial output.
    for (const char* as : {"", "AssetBundleConfig"}) {
        Outcome r = Dump(false, damaged, as);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("NRBF: "), std::string::npos) << r.err;
    }
    // Both commands must tell a path that doesn't exist from one that exists but is a folder.
    for (bool xml : {false, true}) {
        Outcome missing = Dump(xml, FixturePath("nothing.bin"), "BuffData");
        EXPECT_EQ(missing.rc, 1);
        EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
        Outcome folder = Dump(xml, std::filesystem::temp_directory_path().string(), "BuffData");
        EXPECT_EQ(folder.rc, 1);
        EXPECT_NE(folder.err.find("not a file"), std::string::npos) << folder.err;
    }
    // An undamaged file of the other format: the error must come from the XML reader, as its
    // prefix shows.
    Outcome notXml = Dump(true, FixturePath("config.bin"), "AssetBundleConfig");
    EXPECT_EQ(notXml.rc, 1);
    EXPECT_NE(notXml.err.find("XML: "), std::string::npos) << notXml.err;
    std::filesystem::remove(damaged);
}

// A large file that is not a stream is refused from its header, without reading it all.
TEST(NrbfCommand, ALargeFileNotAStreamIsRefusedFromItsFirstBytes) {
    std::filesystem::path big = std::filesystem::temp_directory_path() / "keel_nrbf_big.bin";
    {
        // resize_file below needs an existing file, so these four bytes are written and the stream
        // closed first.
        std::ofstream(big, std::ios::binary) << "PK\x03\x04";
    }
    // 8 << 30 is 8 GiB, which overflows a 32-bit int, hence the uint64_t.
    std::filesystem::resize_file(big, uint64_t{8} << 30);  // sparse: no disk used
    Outcome r = Dump(false, big.string(), "");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("NRBF: stream does not start with a header record"), std::string::npos)
        << r.err;
    std::filesystem::remove(big);
}

TEST(NrbfCommand, RegistersTheSubcommands) {
    CLI::App app("keel");
    int exitCode = 0;
    // The commands report through this pointer while parse() runs, so exitCode must outlive the
    // app.
    AddNrbfCommands(app, &exitCode);
    std::string damaged = (std::filesystem::temp_directory_path() / "keel_nrbf_empty.bin").string();
    std::ofstream(damaged, std::ios::binary) << "x";
    app.parse(std::vector<std::string>{damaged, "dump", "nrbf"});  // CLI11 takes arguments reversed
    EXPECT_EQ(exitCode, 1) << "a damaged file must fail the command";
    CLI::App app2("keel");
    AddNrbfCommands(app2, &exitCode);
    EXPECT_THROW(app2.parse(std::vector<std::string>{damaged, "Other", "--as", "dump", "nrbf"}), CLI::ValidationError);
    CLI::App app3("keel");
    AddNrbfCommands(app3, &exitCode);
    // `xml dump` without --as is an error, whereas `nrbf dump` accepts its absence, as the first
    // parse shows.
    EXPECT_THROW(app3.parse(std::vector<std::string>{damaged, "dump", "xml"}), CLI::RequiredError);
    std::filesystem::remove(damaged);
}

}  // namespace
}  // namespace keel::app
