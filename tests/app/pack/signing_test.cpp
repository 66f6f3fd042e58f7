// Signing in the content build: the key file, files.txt.sig over version.txt and files.txt, and
// the public key in the package's settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "shell/update/update_signature.h"
#include "tests/app/pack/pack_fixture.h"

namespace keel::testing {
namespace {

// A key pair is made on disk, a build is signed with it, and the written signature is checked with
// the public key that came back from WriteNewSigningKey, so key file, signature and package
// settings must all agree. The same options then serve a second build over a spoiled key file.
TEST_F(PackTest, SignedBuildCarriesSignatureAndPublicKey) {
    std::filesystem::path keyFile = root() / "update.key";
    std::string publicKey, error;
    ASSERT_TRUE(app::pack::WriteNewSigningKey(keyFile, &publicKey, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions: read and
    // write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(app::pack::WriteNewSigningKey(keyFile, &publicKey, &error));  // never replaced

    app::pack::PackSummary summary;
    app::pack::PackOptions options{src, out, luaSocket, keyFile, {}};
    ASSERT_TRUE(app::pack::BuildContent(options, &summary, &error)) << error;
    std::string version = ReadFile(Server("version.txt")), files = ReadFile(Server("files.txt"));
    EXPECT_TRUE(shell::VerifyResourceSet(publicKey, version, files, ReadFile(Server("files.txt.sig"))));
    // The signature covers files.txt, so the list can't name the signature file made from it.
    EXPECT_EQ(files.find("files.txt.sig"), std::string::npos);
    nlohmann::json settings = nlohmann::json::parse(ReadFile(out / "package" / "settings.json"));
    EXPECT_EQ(settings["updatePublicKey"], publicKey);
    EXPECT_EQ(settings["applicationId"], "com.keel.test");
    EXPECT_EQ(ReadFile(out / "package" / "assets" / "files.txt.sig"), ReadFile(Server("files.txt.sig")));

    WriteFile(keyFile, "not a key\n");
    EXPECT_FALSE(app::pack::BuildContent(options, &summary, &error));
    EXPECT_NE(error.find("update.key"), std::string::npos) << error;
}

}  // namespace
}  // namespace keel::testing
