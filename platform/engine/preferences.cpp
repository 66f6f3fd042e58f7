// Preferences: SQLite storage (one row per key: key, type, value), the in-memory copy, and the
// replacement of a damaged store.
#include "platform/engine/preferences.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <variant>

#include "platform/engine/log.h"

namespace keel::engine {
namespace {

// Variant index = the type code stored in the "type" column.
using Value = std::variant<int, float, std::string>;
enum TypeCode : int { INT_TYPE = 0, FLOAT_TYPE = 1, STRING_TYPE = 2 };

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Cache = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::string path;
    Cache cache;
    bool warnedMemoryOnly = false;
};

Store& S() {
    static Store store;
    return store;
}

enum class OpenResult { Ok, Damaged, Failed };

struct OpenError {
    OpenResult result = OpenResult::Ok;
    std::string message;
};

// Corruption and a foreign layout mean the file is unusable as a store; anything else (no
// permission, disk error, locked) leaves the file alone.
OpenError Classify(sqlite3* db, int rc) {
    int primary = rc & 0xff;
    bool damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR;
    return {damaged ? OpenResult::Damaged : OpenResult::Failed,
            db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

void CloseDb(Store& s) {
    for (sqlite3_stmt** stmt : {&s.upsert, &s.remove, &s.removeAll}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    sqlite3_close(s.db);
    s.db = nullptr;
}

// quick_check answers one "ok" row for a sound file, or rows naming the problems.
OpenError Check(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return Classify(db, rc);
    rc = sqlite3_step(stmt);
    OpenError error;
    if (rc == SQLITE_ROW) {
        std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (verdict != "ok") error = {OpenResult::Damaged, verdict};
    } else {
        error = Classify(db, rc);
    }
    sqlite3_finalize(stmt);
    return error;
}

OpenError Load(Store& s) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(s.db, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return Classify(s.db, rc);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        sqlite3_column_bytes(stmt, 0));
        switch (sqlite3_column_int(stmt, 1)) {
            case INT_TYPE: s.cache[key] = static_cast<int>(sqlite3_column_int64(stmt, 2)); break;
            case FLOAT_TYPE: s.cache[key] = static_cast<float>(sqlite3_column_double(stmt, 2)); break;
            case STRING_TYPE: {
                const unsigned char* text = sqlite3_column_text(stmt, 2);
                s.cache[key] = std::string(reinterpret_cast<const char*>(text),
                                           text ? sqlite3_column_bytes(stmt, 2) : 0);
                break;
            }
            default: break;  // a type this build does not know: ignored, left in the file
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? OpenError{} : Classify(s.db, rc);
}

OpenError TryOpen(Store& s, const std::string& path) {
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) return {OpenResult::Failed, s.db ? sqlite3_errmsg(s.db) : sqlite3_errstr(rc)};
    sqlite3_extended_result_codes(s.db, 1);
    if (OpenError e = Check(s.db); e.result != OpenResult::Ok) return e;
    const char* setup =
        "PRAGMA synchronous = FULL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL,"
        " value);";
    rc = sqlite3_exec(s.db, setup, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Classify(s.db, rc);
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&s.upsert, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"},
        {&s.remove, "DELETE FROM prefs WHERE key = ?1"},
        {&s.removeAll, "DELETE FROM prefs"},
    };
    for (const auto& [stmt, sql] : statements) {
        rc = sqlite3_prepare_v2(s.db, sql, -1, stmt, nullptr);
        if (rc != SQLITE_OK) return Classify(s.db, rc);
    }
    return Load(s);
}

// Moves the damaged file aside, beside any earlier one (PATH.damaged, PATH.damaged.2, ...), and
// drops its journal files; returns where it went ("" when it could only be removed).
std::string SetAside(const std::string& path) {
    std::error_code ec;
    std::string aside;
    for (int n = 1; n <= 1000 && aside.empty(); ++n) {
        std::string name = path + ".damaged" + (n == 1 ? "" : "." + std::to_string(n));
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) aside = name;
    }
    if (!aside.empty()) std::filesystem::rename(path, aside, ec);
    if (aside.empty() || ec) {
        aside.clear();
        std::filesystem::remove(path, ec);
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::filesystem::remove(path + suffix, ec);
    return aside;
}

// Runs a prepared statement once; the key (and value) are bound parameters, never SQL text.
void Run(Store& s, sqlite3_stmt* stmt, std::string_view key, const Value* value) {
    if (!s.db) {
        if (!s.warnedMemoryOnly)
            Log::Warning("Preferences: no store is open; values are kept in memory only");
        s.warnedMemoryOnly = true;
        return;
    }
    if (stmt != s.removeAll)
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (value) {
        sqlite3_bind_int(stmt, 2, static_cast<int>(value->index()));
        if (const int* i = std::get_if<int>(value)) sqlite3_bind_int64(stmt, 3, *i);
        if (const float* f = std::get_if<float>(value)) sqlite3_bind_double(stmt, 3, *f);
        if (const std::string* t = std::get_if<std::string>(value))
            sqlite3_bind_text(stmt, 3, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    }
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE)
        Log::Error("Preferences: cannot save \"" + std::string(key) + "\" in " + s.path + ": " +
                   sqlite3_errmsg(s.db));
}

// Bitwise for floats, so that -0 replaces 0 and a NaN is not written again and again.
bool Same(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

void Set(std::string_view key, Value value) {
    Store& s = S();
    auto it = s.cache.find(key);
    if (it != s.cache.end() && Same(it->second, value)) return;
    Run(s, s.upsert, key, &value);
    if (it != s.cache.end()) it->second = std::move(value);
    else s.cache.emplace(std::string(key), std::move(value));
}

template <class T>
const T* Find(std::string_view key) {
    const Cache& cache = S().cache;
    auto it = cache.find(key);
    return it == cache.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

bool Preferences::Open(const std::string& path) {
    Close();
    Store& s = S();
    s.path = path;
    OpenError error = TryOpen(s, path);
    if (error.result == OpenResult::Damaged) {
        CloseDb(s);
        s.cache.clear();
        std::string aside = SetAside(path);
        Log::Error("Preferences: the store " + path + " is damaged (" + error.message + "); it is " +
                   (aside.empty() ? std::string("removed") : "moved to " + aside) +
                   " and replaced by an empty one");
        error = TryOpen(s, path);
    }
    if (error.result == OpenResult::Ok) return true;
    Log::Error("Preferences: cannot open the store " + path + " (" + error.message +
               "); values are kept in memory only");
    CloseDb(s);
    s.cache.clear();
    return false;
}

void Preferences::Close() {
    Store& s = S();
    CloseDb(s);
    s = Store{};
}

bool Preferences::IsOpen() { return S().db != nullptr; }

void Preferences::SetInt(std::string_view key, int value) { Set(key, value); }
void Preferences::SetFloat(std::string_view key, float value) { Set(key, value); }
void Preferences::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

int Preferences::GetInt(std::string_view key, int defaultValue) {
    const int* v = Find<int>(key);
    return v ? *v : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) {
    const float* v = Find<float>(key);
    return v ? *v : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* v = Find<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

bool Preferences::HasKey(std::string_view key) { return S().cache.contains(key); }

void Preferences::DeleteKey(std::string_view key) {
    Store& s = S();
    auto it = s.cache.find(key);
    if (it == s.cache.end()) return;
    Run(s, s.remove, key, nullptr);
    s.cache.erase(it);
}

void Preferences::DeleteAll() {
    Store& s = S();
    Run(s, s.removeAll, {}, nullptr);
    s.cache.clear();
}

}  // namespace keel::engine
