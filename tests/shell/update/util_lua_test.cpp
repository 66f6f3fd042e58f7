// Util as scripts see it: the two checksums (a file on disk, a text), the scramblers with the key
// from the package settings, the cipher entry points and their script errors, luaInfo, exitGame,
// and members added to Util by other binding files.
#include "shell/update/util_lua.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/application.h"
#include "shell/update/scramblers.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace {

using keel::engine::Application;
using keel::shell::UtilScramblers;

const std::string KEY = "t3s.k9-m2xq";  // 11 bytes

// A state with Util registered over a package folder whose settings.json holds the key.
class UtilLua : public keel::testing::LuaTest {
protected:
    UtilLua() {
        m_Dir = std::filesystem::path(::testing::TempDir()) / ("util_lua_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
        Application::SetPackageFolder(m_Dir.string());
        UseSettings(R"({"scramblerKey": ")" + KEY + R"("})");
        keel::shell::RegisterUtil(L());
        Run(R"(
            function hex(s)
              return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end))
            end
            function iota(n) local t = {} for i = 0, n - 1 do t[#t + 1] = string.char(i) end return table.concat(t) end
        )");
    }
    ~UtilLua() override {
        std::filesystem::remove_all(m_Dir);
        Application::ResetForTests();
        UtilScramblers::ReloadSettingsForTests();
    }
    void UseSettings(const std::string& json) {
        std::ofstream(m_Dir / "settings.json") << json;
        UtilScramblers::ReloadSettingsForTests();
    }
    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::filesystem::path path = m_Dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    void SetGlobal(const char* name, const std::string& value) {
        keel::luahost::Push(L(), value);
        lua_setglobal(L(), name);
    }

    std::filesystem::path m_Dir;
};

TEST_F(UtilLua, Md5fileDigestsAFileOnDiskInLowerCase) {
    SetGlobal("abc", WriteFile("abc.txt", "abc"));
    SetGlobal("empty", WriteFile("empty.txt", ""));
    SetGlobal("zeros", WriteFile("zeros.bin", std::string("\0\0\0", 3)));
    EXPECT_EQ(Eval<std::string>("Util.md5file(abc)"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Eval<std::string>("Util.md5file(empty)"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Eval<std::string>("Util.md5file(zeros)"), "693e9af84d3dfcc71e640e005bdc5e2e");

    const std::string missing = (m_Dir / "nothere.txt").string();
    SetGlobal("missing", missing);
    EXPECT_EQ(ErrorOf("Util.md5file(missing)"),
              "test:1: md5file() fail, error:cannot open '" + missing + "': No such file or directory");
    EXPECT_EQ(Eval<std::string>("select(2, pcall(Util.md5file, missing))"),
              "md5file() fail, error:cannot open '" + missing + "': No such file or directory");
    EXPECT_EQ(ErrorOf("Util.md5file()"),
              "test:1: bad argument #1 to 'md5file' (string expected, got no value)");
}

TEST_F(UtilLua, GetStrMd5DigestsTheUtf8TextInUpperCase) {
    EXPECT_EQ(Eval<std::string>("Util.GetStrMd5('')"), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Eval<std::string>("Util.GetStrMd5('abc')"), "900150983CD24FB0D6963F7D28E17F72");
    // The same digits as md5file of the same bytes, in the other case.
    SetGlobal("file", WriteFile("text.txt", "\xe4\xb8\xad\xe6\x96\x87"));
    EXPECT_TRUE(Eval<bool>("Util.GetStrMd5('\\228\\184\\173\\230\\150\\135') == Util.md5file(file):upper()"));
    EXPECT_EQ(ErrorOf("Util.GetStrMd5(nil)"),
              "test:1: bad argument #1 to 'GetStrMd5' (string expected, got nil)");
}

TEST_F(UtilLua, EncryptAndDecryptBytesXorsWithTheRepeatingKey) {
    std::string expected;
    for (int i = 0; i < 25; ++i) expected += static_cast<char>(i ^ KEY[i % KEY.size()]);
    Run("data = iota(25) scrambled = Util.EncryptAndDecryptBytes(data)");
    EXPECT_EQ(Eval<std::string>("scrambled"), expected);
    EXPECT_EQ(Eval<double>("scrambled:byte(12)"), 11 ^ KEY[0]);  // byte 11 meets the key's first
    EXPECT_EQ(Eval<std::string>("data"), Eval<std::string>("iota(25)"));  // the script's string stays
    EXPECT_TRUE(Eval<bool>("Util.EncryptAndDecryptBytes(scrambled) == data"));
    EXPECT_EQ(Eval<std::string>("Util.EncryptAndDecryptBytes('')"), "");
    EXPECT_EQ(ErrorOf("Util.EncryptAndDecryptBytes({})"),
              "test:1: bad argument #1 to 'EncryptAndDecryptBytes' (string expected, got table)");
}

TEST_F(UtilLua, EncryptAndDecryptBytesWithoutAKeyRaises) {
    UseSettings("{}");
    EXPECT_EQ(ErrorOf("Util.EncryptAndDecryptBytes('x')"),
              "test:1: Util.EncryptAndDecryptBytes: no scrambler key configured");
    EXPECT_EQ(Eval<std::string>("Util.EncryptAndDecryptBytes('')"), "");
}

TEST_F(UtilLua, EncryptBytesAndDecryptBytesSwapTheEnds) {
    EXPECT_TRUE(Eval<bool>("Util.EncryptBytes(iota(32)) == iota(32)"));
    EXPECT_TRUE(Eval<bool>("Util.DecryptBytes(iota(32)) == iota(32)"));
    Run("swapped = Util.EncryptBytes(iota(33))");
    EXPECT_EQ(Eval<double>("swapped:byte(1)"), 32);   // byte 0 <-> byte 32
    EXPECT_EQ(Eval<double>("swapped:byte(33)"), 0);
    EXPECT_EQ(Eval<double>("swapped:byte(16)"), 17);  // byte 15 <-> byte 17
    EXPECT_EQ(Eval<double>("swapped:byte(17)"), 16);  // byte 16 stays
    EXPECT_EQ(Eval<double>("swapped:byte(18)"), 15);
    EXPECT_TRUE(Eval<bool>("Util.DecryptBytes(swapped) == iota(33)"));
    EXPECT_TRUE(Eval<bool>("Util.EncryptBytes(Util.EncryptBytes(iota(200))) == iota(200)"));
}

TEST_F(UtilLua, EncryptAndDecryptHandTheirInputBack) {
    EXPECT_EQ(Eval<std::string>("hex(Util.Encrypt('\\0\\1\\255', 'any key'))"), "0001ff");
    EXPECT_EQ(Eval<std::string>("hex(Util.Decrypt('\\0\\1\\255', ''))"), "0001ff");
    Run(R"(
        words = Util.Encrypt({1, 2, 4294967295}, {7})
        back = Util.Decrypt({0, 5}, {})
        none = Util.Encrypt({}, {})
    )");
    EXPECT_EQ(Eval<std::string>("table.concat(words, ',')"), "1,2,4294967295");
    EXPECT_EQ(Eval<std::string>("table.concat(back, ',')"), "0,5");
    EXPECT_EQ(Eval<double>("#none"), 0);
}

TEST_F(UtilLua, EncryptAndDecryptRejectOtherArguments) {
    for (const char* method : {"Encrypt", "Decrypt"}) {
        for (const char* args : {"'data'", "'data', {}", "{}, 'key'", "1, 2", "'a', 'b', 'c'",
                                 "{1, 'x'}, {}", "{1}, {-1}", "{1.5}, {}", "{2^32}, {}", "nil, nil"}) {
            const std::string call = std::string("Util.") + method + "(" + args + ")";
            SCOPED_TRACE(call);
            EXPECT_EQ(ErrorOf(call), std::string("test:1: invalid arguments to method: Util.") + method);
        }
    }
}

TEST_F(UtilLua, LuaInfoStartsAsTheKeyAndLeavesTheKeyAlone) {
    EXPECT_EQ(Eval<std::string>("Util.luaInfo"), KEY);
    Run("Util.luaInfo = 'changed'");
    EXPECT_EQ(Eval<std::string>("Util.luaInfo"), "changed");
    EXPECT_EQ(UtilScramblers::luaInfo(), "changed");
    EXPECT_EQ(Eval<double>("Util.EncryptAndDecryptBytes('\\0'):byte()"), KEY[0]);
    EXPECT_EQ(ErrorOf("Util.luaInfo = 5"),
              "test:1: bad value for property 'luaInfo' (string expected, got number)");
}

TEST_F(UtilLua, ExitGameAsksTheApplicationToQuit) {
    EXPECT_FALSE(Application::QuitRequested());
    Run("Util.exitGame()");
    EXPECT_TRUE(Application::QuitRequested());
}

int Util_Extra(lua_State* L) { return keel::luahost::Push(L, "extra"); }

TEST_F(UtilLua, OtherFilesAddMembersToTheSameClass) {
    constexpr keel::luahost::Member EXTRA[] = {KEEL_LUA_FUNCTION(Util, Extra)};
    keel::shell::RegisterUtilMembers(L(), EXTRA);
    EXPECT_EQ(Eval<std::string>("Util.Extra()"), "extra");
    EXPECT_EQ(Eval<std::string>("Util.GetStrMd5('')"), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Eval<std::string>("Util.luaInfo"), KEY);

    // In the other order, in a fresh state: the members registered first stay.
    lua = std::make_unique<keel::luahost::LuaState>();
    keel::shell::RegisterUtilMembers(L(), EXTRA);
    keel::shell::RegisterUtil(L());
    EXPECT_EQ(Eval<std::string>("Util.Extra() .. Util.GetStrMd5('')"), "extraD41D8CD98F00B204E9800998ECF8427E");
}

}  // namespace
