// Crash-safe asynchronous file writes on real folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/engine/file_write.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileWrites : public keel::testing::EngineTest {
protected:
    FileWrites() {
        dir = fs::path(KEEL_BINARY_DIR) / "test_tmp" / "file_write" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~FileWrites() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // Ticks until op settles (bounded).
    void Settle(const AsyncOperation& op) {
        for (int i = 0; i < 2000 && !op.isDone(); ++i) {
            eng().Tick();
            if (!op.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(op.isDone());
    }
    size_t EntriesIn(const fs::path& folder) {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
    }
    fs::path dir;
};

}  // namespace

TEST_F(FileWrites, WritesTheBytesReplacingTheOldFileAndLeavesNoTemporary) {
    fs::path target = dir / "version.txt";
    std::ofstream(target) << "1.0 and some old text that is longer";
    auto op = WriteFileAsync(target, std::string("1.1\0x", 5));
    EXPECT_FALSE(op->isDone());
    Settle(*op);
    EXPECT_EQ(op->status(), AsyncStatus::Done);
    EXPECT_EQ(ReadFile(target), std::string("1.1\0x", 5));
    EXPECT_EQ(EntriesIn(dir), 1u);
}

TEST_F(FileWrites, FailuresComeBackWithTheSystemTextAndTouchNothing) {
    fs::create_directories(dir / "in_the_way" / "child");
    std::ofstream(dir / "plain_file") << "x";
    struct Case {
        const char* name;
        fs::path target;
        const char* text;
    } cases[] = {
        {"a folder in the way", dir / "in_the_way", "Is a directory"},
        {"a missing folder", dir / "missing" / "file.txt", "No such file or directory"},
        {"a file where a folder should be", dir / "plain_file" / "file.txt", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = WriteFileAsync(c.target, "new bytes");
        Settle(*op);
        EXPECT_EQ(op->status(), AsyncStatus::Failed);
        EXPECT_EQ(op->errorCode(), keel::StatusCode::Io);
        EXPECT_NE(op->error().find(c.text), std::string::npos) << op->error();
        EXPECT_NE(op->error().find(c.target.string()), std::string::npos) << op->error();
    }
    EXPECT_TRUE(fs::exists(dir / "in_the_way" / "child"));
    EXPECT_EQ(ReadFile(dir / "plain_file"), "x");
    EXPECT_EQ(EntriesIn(dir), 2u);  // no temporary left behind
}

TEST_F(FileWrites, NoPermissionFailsAndKeepsTheOldFile) {
    fs::path target = dir / "files.txt";
    std::ofstream(target) << "old";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(dir.c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write anywhere";
    auto op = WriteFileAsync(target, "new");
    Settle(*op);
    EXPECT_EQ(op->status(), AsyncStatus::Failed);
    EXPECT_NE(op->error().find("Permission denied"), std::string::npos) << op->error();
    EXPECT_EQ(ReadFile(target), "old");
}

TEST_F(FileWrites, AReaderSeesTheOldOrTheNewFileNeverAPart) {
    fs::path target = dir / "big.bin";
    const std::string a(4 << 20, 'a'), b(3 << 20, 'b');
    ASSERT_TRUE(WriteFileAtomically(target, a).ok());
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (!stop) {
            std::string seen = ReadFile(target);
            if (seen != a && seen != b) ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 10; ++i) {
        auto op = WriteFileAsync(target, i % 2 ? a : b);
        Settle(*op);
        ASSERT_EQ(op->status(), AsyncStatus::Done) << op->error();
    }
    stop = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);
}
