#pragma once
// UtilScramblers: the reversible byte scramblers the scripts call on `Util` for data they store
// or receive: a repeating-key XOR and a swap of the first and last 16 bytes. Also the two pairs
// of cipher entry points (which hand their input back unchanged), the text `luaInfo` and
// `exitGame`. The shell itself calls none of them. `Util` takes them over as static members (it
// derives from this class).
//
//   Bytes data = {...};
//   UtilScramblers::EncryptAndDecryptBytes(data);  // scrambled in place
//   UtilScramblers::EncryptAndDecryptBytes(data);  // restored
//
// The XOR key is the text member "scramblerKey" of the package's settings.json, read once on
// first use; `luaInfo` starts as the same text. Main thread only (the scripts' thread).
// Results are the argument itself (the same bytes, changed in place where noted); the binding
// returns the array it passed in.
//
// Script errors (the binding raises them; the first two when the two arguments are neither both
// byte strings nor both arrays of numbers; the last is thrown as std::runtime_error):
//
//   Encrypt with other arguments                  "invalid arguments to method: Util.Encrypt"
//   Decrypt with other arguments                  "invalid arguments to method: Util.Decrypt"
//   EncryptAndDecryptBytes of data, key not set   "Util.EncryptAndDecryptBytes: no scrambler
//                                                  key configured" (one line)

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace keel::shell {

class UtilScramblers {
public:
    // Bytes swapped at each end by EncryptBytes and DecryptBytes.
    static constexpr int32_t EncryptLen = 16;

    // The XOR key: the UTF-8 bytes of the configured key text (empty when none is configured).
    static const std::vector<uint8_t>& exorKeys();
    // Script-visible text, initially the key text; replacing it leaves exorKeys alone.
    static std::string& luaInfo();

    // bytes[i] ^= exorKeys[i mod key length]; applying it twice restores the input. Throws when
    // `bytes` is not empty and no key is configured.
    static std::span<uint8_t> EncryptAndDecryptBytes(std::span<uint8_t> bytes);
    // Exchange bytes[i] and bytes[n-1-i] for i < EncryptLen, when n > 2 * EncryptLen; otherwise
    // the bytes stay as they are. Each is its own inverse and the two are the same operation.
    static std::span<uint8_t> EncryptBytes(std::span<uint8_t> bytes);
    static std::span<uint8_t> DecryptBytes(std::span<uint8_t> bytes);

    // `Data` (or `v`) itself, unchanged; the key is ignored.
    static std::span<const uint8_t> Encrypt(std::span<const uint8_t> Data,
                                            std::span<const uint8_t> Key);
    static std::span<const uint8_t> Decrypt(std::span<const uint8_t> Data,
                                            std::span<const uint8_t> Key);
    static std::span<const uint32_t> Encrypt(std::span<const uint32_t> v,
                                             std::span<const uint32_t> k);
    static std::span<const uint32_t> Decrypt(std::span<const uint32_t> v,
                                             std::span<const uint32_t> k);

    // Asks the application to quit after the current frame.
    static void exitGame();

    // Reads the settings again from the current package folder (tests change the folder).
    static void ReloadSettingsForTests();
};

}  // namespace keel::shell
