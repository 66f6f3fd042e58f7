// Util's checksums: file digests from disk (lower case), text digests (upper case), and the
// error a script sees for a file that cannot be read.
#include "shell/update/checksums.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "shell/update/md5.h"

using keel::shell::Md5;
using keel::shell::UtilChecksums;

namespace {

class ChecksumFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_Dir = std::filesystem::path(::testing::TempDir()) /
                ("checksums_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    std::string Write(const std::string& name, const std::string& content) {
        const std::filesystem::path path = m_Dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::string ErrorOf(const std::string& file) {
        try {
            UtilChecksums::md5file(file);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    std::filesystem::path m_Dir;
};

}  // namespace

TEST_F(ChecksumFiles, Md5fileDigestsTheWholeFileInLowerCase) {
    EXPECT_EQ(UtilChecksums::md5file(Write("abc.txt", "abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(UtilChecksums::md5file(Write("empty.txt", "")), "d41d8cd98f00b204e9800998ecf8427e");

    // Larger than one read chunk, with every byte value.
    std::string big;
    for (int i = 0; i < 200000; ++i) big += static_cast<char>(i % 251);
    EXPECT_EQ(UtilChecksums::md5file(Write("big.bin", big)),
              Md5::ToHex(Md5::Of(big), Md5::Case::Lower));
}

TEST_F(ChecksumFiles, Md5fileOfAnUnreadablePathRaisesTheScriptError) {
    const std::string missing = (m_Dir / "nothere.txt").string();
    EXPECT_EQ(ErrorOf(missing),
              "md5file() fail, error:cannot open '" + missing + "': No such file or directory");
    EXPECT_EQ(ErrorOf(m_Dir.string()),
              "md5file() fail, error:cannot read '" + m_Dir.string() + "': Is a directory");
}

TEST(UtilChecksums, GetStrMd5IsUpperCaseOverUtf8) {
    EXPECT_EQ(UtilChecksums::GetStrMd5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(UtilChecksums::GetStrMd5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The UTF-8 bytes of the text: the same digest as the bytes E4 BD A0 E5 A5 BD.
    EXPECT_EQ(UtilChecksums::GetStrMd5("\u4F60\u597D"),
              Md5::ToHex(Md5::Of("\xE4\xBD\xA0\xE5\xA5\xBD"), Md5::Case::Upper));
}
