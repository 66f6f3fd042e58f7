#pragma once
// Content tags and signatures of a resource set. A tag is the SHA-256 of a file in lower-case
// hex; a set is signed with Ed25519 over its version text and its file list together, so that a
// version file and a list from two different sets never verify.
//
//   SigningKey key = NewSigningKey();                          // content build
//   std::string sig = SignResourceSet(key.secretHex, version, files);   // "files.txt.sig"
//   bool ok = VerifyResourceSet(key.publicHex, version, files, sig);    // client
//
// Any thread. Keys and signatures travel as lower-case hex text; the secret key never leaves the
// content build's key file.

#include <optional>
#include <string>
#include <string_view>

namespace keel::shell {

inline constexpr const char* SIGNATURE_FILE = "files.txt.sig";

struct SigningKey {
    std::string secretHex;  // 64 bytes: seed and public key
    std::string publicHex;  // 32 bytes
};

// SHA-256 of the bytes, 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// A fresh Ed25519 key pair.
SigningKey NewSigningKey();
// The key pair of a secret key in hex (white space around it allowed); nullopt when malformed.
std::optional<SigningKey> SigningKeyFromSecret(std::string_view secretHex);

// The detached signature, in hex, over the version text and the file list.
std::string SignResourceSet(const SigningKey& key, std::string_view version, std::string_view files);
// Whether `signatureHex` (white space around it allowed) is a valid signature of exactly this
// version text and file list by the public key. False for a malformed key or signature.
bool VerifyResourceSet(std::string_view publicHex, std::string_view version, std::string_view files,
                       std::string_view signatureHex);

}  // namespace keel::shell
