#pragma once
// Preferences: the persistent key-value store (int, float and text values) of the application,
// kept in an SQLite file in the writable folder. Every change is written and committed at once,
// so nothing needs saving at exit; reads are served from an in-memory copy.
//
//   Preferences::Open(Application::WritableFolder() + "/" + Preferences::FILE_NAME);
//   Preferences::SetInt("voice", 0);
//   bool voiceOn = Preferences::GetInt("voice", 1) == 1;
//
// Main thread only. A key holds one type at a time: Set of another type replaces it, and a Get of
// another type gives the default. While no store is open, values live in memory only.

#include <string>
#include <string_view>

namespace keel::engine {

class Preferences {
public:
    // The store's file name in the writable folder.
    static constexpr const char* FILE_NAME = "prefs.sqlite";

    // Opens the store at `path`, creating it when absent, and loads every value. A damaged file
    // (not a database, corrupt pages, a foreign table) is reported at error level, moved aside to
    // `path` + ".damaged" (".damaged.2" and on beside earlier ones) and replaced by an empty store. Returns false when no store could be
    // opened at all (reported at error level); values are then kept in memory only. Closes a store
    // that was open before.
    static bool Open(const std::string& path);
    // Closes the store and forgets the values in memory.
    static void Close();
    static bool IsOpen();

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
};

}  // namespace keel::engine
