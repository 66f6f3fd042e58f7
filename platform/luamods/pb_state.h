#pragma once
// What the pb module keeps per lua_State. A pb state ("pb.State" userdata) is a type database
// with the hooks set on its types (in its environment table, by full type name): one is current
// at a time and pb.state() swaps it. Options and default tables are not part of a state; they
// live in one context per lua_State (a "pb.Context" userdata whose environment table holds the
// default tables by full type name).
//
//   PbSession s = PbPushSession(L);   // pushes the current state and the context
//   const PbType* t = PbCheckType(L, s.state, 1);
//
// Single-threaded like its lua_State. The userdata own the C++ objects; keep them on the stack
// while encoding or decoding so a hook that switches states cannot free them.

#include <string_view>

#include "platform/luamods/pb_schema.h"
#include "platform/luamods/pb_wire.h"

struct lua_State;

namespace keel::luamods {

enum class PbDefaultMode { Auto, None, Use, Metatable };

struct PbOptions {
    bool enumAsValue = false;
    Int64Mode int64Mode = Int64Mode::Number;
    PbDefaultMode defaultMode = PbDefaultMode::Auto;
    bool decodeHooks = false;
    bool encodeHooks = false;
    bool encodeDefaults = false;
    bool decodeDefaultArray = false;
    bool decodeDefaultMessage = false;
    bool encodeOrder = false;
};

struct PbState {
    PbSchema schema;
    int busy = 0;   // encodes/decodes running on it (hooks may re-enter)
};

struct PbContext {
    PbOptions options;
    uint64_t defaultsGeneration = 0;   // schema generation the cached default tables match
    uint64_t optionsEpoch = 1;         // bumped when an option changes the default tables
    uint64_t defaultsEpoch = 0;
    bool hasUserDefaults = false;      // pb.defaults(type, table) was used: consult those tables
};

// Names of the state's environment tables.
inline constexpr const char* PB_ENV_HOOKS = "hooks";
inline constexpr const char* PB_ENV_ENCHOOKS = "enchooks";
// Names of the context's environment tables.
inline constexpr const char* PB_ENV_USERDEFS = "userdefs";   // tables set by pb.defaults(t, tbl)
inline constexpr const char* PB_ENV_GENDEFS = "gendefs";     // built from the schema, cached
// Keys in userdefs of the metatables given to decoded maps and arrays (empty tables at first).
inline constexpr const char* PB_MAP_META_KEY = "*map";
inline constexpr const char* PB_ARRAY_META_KEY = "*arr";

// A state and a context with the stack index of the context userdata; the state userdata sits
// just below it.
struct PbSession {
    PbState* state;
    PbContext* context;
    int contextIdx;
    int StateIdx() const { return contextIdx - 1; }
};

PbState* PbNewState(lua_State* L);          // pushes a fresh state userdata
// state:setdefault() makes a state the one used whenever none is current (pb.state(nil)).
PbState* PbToState(lua_State* L, int idx);  // nullptr unless a pb.State
PbState* PbPushCurrentState(lua_State* L);  // creates one when none is current
void PbPushCurrentStateOrNil(lua_State* L);
void PbSetCurrentState(lua_State* L, int idx);   // idx may hold nil
PbContext* PbNewContext(lua_State* L);      // pushes a fresh context (default options)
PbContext* PbPushContext(lua_State* L);     // the lua_State's own context
// Pushes the current state, then the context.
PbSession PbPushSession(lua_State* L);
// Pushes env[name] of the state or context userdata at idx.
void PbPushEnv(lua_State* L, int idx, const char* name);
// The message or enum type named by argument arg, or a Lua error.
const PbType* PbCheckType(lua_State* L, PbState* S, int arg);
// Frees retired types once no codec is running.
void PbSettle(PbState* S);
// Loads a binary FileDescriptorSet into the current state; pushes the result and the 1-based
// offset reached, as pb.load returns them.
int PbLoadIntoCurrent(lua_State* L, std::string_view data);

}  // namespace keel::luamods
