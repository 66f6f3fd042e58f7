// SHA-256 tags and Ed25519 set signatures through libsodium.
#include "shell/update/update_signature.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace keel::shell {

namespace {

// The static is initialised once, even when several threads arrive together, and keeps the
// outcome: after a failed sodium_init every later call throws again without another try.
// sodium_init returns 1 when the library is already set up, so the test is for >= 0, not for 0.
void InitSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string ToHex(const unsigned char* bytes, size_t size) {
    // sodium_bin2hex also writes a terminating NUL, hence the extra character, which pop_back then
    // drops: 32 bytes need a buffer of 65 and give 64 digits.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

std::string_view Trim(std::string_view s) {
    constexpr std::string_view WHITE_SPACE = " \t\r\n";
    size_t begin = s.find_first_not_of(WHITE_SPACE);
    if (begin == std::string_view::npos) return {};
    return s.substr(begin, s.find_last_not_of(WHITE_SPACE) - begin + 1);
}

// Exactly `size` bytes from hex text, or nullopt.
std::optional<std::vector<unsigned char>> FromHex(std::string_view hex, size_t size) {
    hex = Trim(hex);
    // The length is settled before decoding, so the buffer fits exactly. With a null end pointer,
    // sodium_hex2bin fails on the first character that is not a hex digit instead of stopping
    // there quietly.
    if (hex.size() != size * 2) return std::nullopt;
    std::vector<unsigned char> bytes(size);
    size_t written = 0;
    if (sodium_hex2bin(bytes.data(), size, hex.data(), hex.size(), nullptr, &written, nullptr) != 0 ||
        written != size)
        return std::nullopt;
    return bytes;
}

// The signed message: the version text's length in decimal, a line feed, the version text, then
// the file list. The length keeps the boundary between the two fixed.
std::string SignedMessage(std::string_view version, std::string_view files) {
    // Version "1.2" with list "3|x" gives "3\n1.23|x", while "1.23" with "|x" gives "4\n1.23|x";
    // without the length the two would be the same message.
    std::string message = std::to_string(version.size()) + "\n";
    message.append(version);
    message.append(files);
    return message;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    InitSodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return ToHex(digest, sizeof digest);
}

SigningKey NewSigningKey() {
    InitSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    SigningKey key{ToHex(sk, sizeof sk), ToHex(pk, sizeof pk)};
    // sodium_memzero, unlike a plain memset, is not optimised away although the array is not read
    // again.
    sodium_memzero(sk, sizeof sk);
    return key;
}

std::optional<SigningKey> SigningKeyFromSecret(std::string_view secretHex) {
    InitSodium();
    auto sk = FromHex(secretHex, crypto_sign_SECRETKEYBYTES);
    if (!sk) return std::nullopt;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // libsodium's 64-byte secret key holds the public key in its second half, so this copies it
    // out and derives nothing from the seed.
    crypto_sign_ed25519_sk_to_pk(pk, sk->data());
    SigningKey key{ToHex(sk->data(), sk->size()), ToHex(pk, sizeof pk)};
    sodium_memzero(sk->data(), sk->size());
    return key;
}

// Both texts are signed byte for byte, so a line feed added to either one later makes verification
// fail. A malformed key throws here, whereas VerifyResourceSet answers false.
std::string SignResourceSet(const SigningKey& key, std::string_view version, std::string_view files) {
    InitSodium();
    auto sk = FromHex(key.secretHex, crypto_sign_SECRETKEYBYTES);
    if (!sk) throw std::invalid_argument("malformed signing key");
    std::string message = SignedMessage(version, files);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk->data());
    sodium_memzero(sk->data(), sk->size());
    return ToHex(sig, sizeof sig);
}

bool VerifyResourceSet(std::string_view publicHex, std::string_view version, std::string_view files,
                       std::string_view signatureHex) {
    InitSodium();
    auto pk = FromHex(publicHex, crypto_sign_PUBLICKEYBYTES);
    auto sig = FromHex(signatureHex, crypto_sign_BYTES);
    if (!pk || !sig) return false;
    std::string message = SignedMessage(version, files);
    return crypto_sign_verify_detached(sig->data(),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), pk->data()) == 0;
}

}  // namespace keel::shell
