// The staging folder: a batch commits as a whole, a complete journal is finished by the next
// start, and an unfinished batch keeps the staged files whose tags still match.
#include "shell/update/update_staging.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace keel::shell {
namespace {

namespace fs = std::filesystem;

class UpdateStagingTest : public ::testing::Test {
protected:
    UpdateStagingTest() {
        m_root = fs::path(::testing::TempDir()) / ("staging_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    ~UpdateStagingTest() override { fs::remove_all(m_root); }

    static void Put(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& rel) const {
        std::ifstream in(m_root / rel, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A staged batch of two content files (one two folders deep) and the two text files.
    void StageBatch(UpdateStaging& staging) {
        Put(staging.ContentPath("a/b/c.bin"), "new c");
        Put(staging.ContentPath("top"), "new top");
        Put(staging.ControlPath("files.txt"), "a/b/c.bin|2\ntop|2\n");
        Put(staging.ControlPath("version.txt"), "1.1");
    }

    fs::path m_root;
};

TEST_F(UpdateStagingTest, CommitMovesContentThenListThenVersion) {
    Put(m_root / "version.txt", "1.0");
    Put(m_root / "top", "old top");
    Put(m_root / "untouched", "kept");
    UpdateStaging staging(m_root);
    StageBatch(staging);
    std::string error;
    ASSERT_TRUE(staging.Commit({"a/b/c.bin", "top"}, &error)) << error;
    EXPECT_EQ(Read("a/b/c.bin"), "new c");
    EXPECT_EQ(Read("top"), "new top");
    EXPECT_EQ(Read("files.txt"), "a/b/c.bin|2\ntop|2\n");
    EXPECT_EQ(Read("version.txt"), "1.1");
    EXPECT_EQ(Read("untouched"), "kept");
    EXPECT_FALSE(fs::exists(m_root / UpdateStaging::FOLDER));
}

TEST_F(UpdateStagingTest, RecoverFinishesACommitCutShort) {
    Put(m_root / "version.txt", "1.0");
    UpdateStaging staging(m_root);
    StageBatch(staging);
    // The journal was written and one file moved before the process died.
    Put(m_root / UpdateStaging::FOLDER / "commit", "a/b/c.bin\ntop\n");
    fs::create_directories(m_root / "a/b");
    fs::rename(staging.ContentPath("a/b/c.bin"), m_root / "a/b/c.bin");

    std::string error;
    ASSERT_TRUE(UpdateStaging(m_root).Recover(&error)) << error;
    EXPECT_EQ(Read("top"), "new top");
    EXPECT_EQ(Read("a/b/c.bin"), "new c");
    EXPECT_EQ(Read("version.txt"), "1.1");
    EXPECT_FALSE(fs::exists(m_root / UpdateStaging::FOLDER));
}

TEST_F(UpdateStagingTest, WithoutJournalNothingMovesAndMatchingTagsAreKept) {
    Put(m_root / "version.txt", "1.0");
    UpdateStaging staging(m_root);
    StageBatch(staging);
    staging.RecordStaged("a/b/c.bin", "1");
    staging.RecordStaged("a/b/c.bin", "2");  // the last record counts
    staging.RecordStaged("top", "2");
    staging.RecordStaged("gone", "2");       // recorded, but its file is missing
    std::string error;
    ASSERT_TRUE(UpdateStaging(m_root).Recover(&error));
    EXPECT_EQ(Read("version.txt"), "1.0");  // an unfinished batch changes nothing
    EXPECT_FALSE(fs::exists(m_root / "top"));

    std::set<std::string> kept =
        UpdateStaging(m_root).KeptFiles({{"a/b/c.bin", "2"}, {"top", "3"}, {"gone", "2"}});
    EXPECT_EQ(kept, (std::set<std::string>{"a/b/c.bin"}));
}

TEST_F(UpdateStagingTest, AFolderInTheWayFailsAndTheJournalStays) {
    fs::create_directories(m_root / "top/blocker");
    UpdateStaging staging(m_root);
    StageBatch(staging);
    std::string error;
    EXPECT_FALSE(staging.Commit({"a/b/c.bin", "top"}, &error));
    EXPECT_NE(error.find("top"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(m_root / "version.txt"));  // no version names a partial set
    EXPECT_TRUE(fs::exists(m_root / UpdateStaging::FOLDER / "commit"));

    fs::remove_all(m_root / "top");
    ASSERT_TRUE(UpdateStaging(m_root).Recover(&error)) << error;
    EXPECT_EQ(Read("top"), "new top");
    EXPECT_EQ(Read("version.txt"), "1.1");
}

}  // namespace
}  // namespace keel::shell
