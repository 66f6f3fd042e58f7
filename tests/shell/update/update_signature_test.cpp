// Content tags and the signature that binds a set's version text to its file list.
#include "shell/update/update_signature.h"

#include <gtest/gtest.h>

namespace keel::shell {
namespace {

TEST(Sha256Hex, KnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ResourceSetSignature, BindsVersionAndListTogether) {
    SigningKey key = NewSigningKey();
    std::string sig = SignResourceSet(key, "1.1", "a|x\n");
    EXPECT_TRUE(VerifyResourceSet(key.publicHex, "1.1", "a|x\n", sig + "\n"));

    EXPECT_FALSE(VerifyResourceSet(key.publicHex, "1.2", "a|x\n", sig));  // another version
    EXPECT_FALSE(VerifyResourceSet(key.publicHex, "1.1", "a|y\n", sig));  // another list
    EXPECT_FALSE(VerifyResourceSet(key.publicHex, "1.1a", "|x\n", sig));  // moved boundary
    EXPECT_FALSE(VerifyResourceSet(NewSigningKey().publicHex, "1.1", "a|x\n", sig));
    EXPECT_FALSE(VerifyResourceSet(key.publicHex, "1.1", "a|x\n", "zz"));
    EXPECT_FALSE(VerifyResourceSet("not hex", "1.1", "a|x\n", sig));
}

TEST(ResourceSetSignature, SecretKeyGivesItsPublicKey) {
    SigningKey key = NewSigningKey();
    std::optional<SigningKey> again = SigningKeyFromSecret(" " + key.secretHex + "\n");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->publicHex, key.publicHex);
    EXPECT_FALSE(SigningKeyFromSecret(key.publicHex).has_value());
}

}  // namespace
}  // namespace keel::shell
