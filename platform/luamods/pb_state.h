#pragma once
// A pb state: the type database plus the codec options, seen from Lua as a "pb.State" userdata.
// One state is current per lua_State (pb.state() swaps it); hooks and default tables live in
// the userdata's environment table, keyed by full type name.
//
//   PbState* S = PbPushCurrentState(L);   // pushes the userdata, creating a state if none
//   const PbType* t = PbCheckType(L, S, 1);
//
// Single-threaded like its lua_State. The userdata owns the state; keep it on the stack while
// encoding or decoding so a hook that switches states cannot free it.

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
    PbOptions options;
    int busy = 0;                        // encodes/decodes running (hooks may re-enter)
    uint64_t defaultsGeneration = 0;     // schema generation the cached default tables match
    uint64_t optionsEpoch = 1;           // bumped when an option changes the default tables
    uint64_t defaultsEpoch = 0;
    bool hasUserDefaults = false;    // pb.defaults(type, table) was used: consult those tables
    bool hasContainerMetas = false;  // pb.defaults("*map"/"*array", table) was used
};

// Names of the environment tables.
inline constexpr const char* PB_ENV_HOOKS = "hooks";
inline constexpr const char* PB_ENV_ENCHOOKS = "enchooks";
inline constexpr const char* PB_ENV_USERDEFS = "userdefs";   // tables set by pb.defaults(t, tbl)
inline constexpr const char* PB_ENV_GENDEFS = "gendefs";     // built from the schema, cached

PbState* PbPushCurrentState(lua_State* L);
PbState* PbNewState(lua_State* L);   // pushes a fresh state userdata
PbState* PbToState(lua_State* L, int idx);   // nullptr unless a pb.State
void PbSetCurrentState(lua_State* L, int idx);   // idx may hold nil
void PbPushCurrentStateOrNil(lua_State* L);
// Pushes env[name] of the state userdata at stateIdx.
void PbPushEnv(lua_State* L, int stateIdx, const char* name);
// The message or enum type named by argument arg, or a Lua error.
const PbType* PbCheckType(lua_State* L, PbState* S, int arg);
// Frees retired types once no codec is running.
void PbSettle(PbState* S);

}  // namespace keel::luamods
