#pragma once
// Lua table <-> protobuf wire format for the types of a pb state, directly, with no message
// objects in between. Options, hooks and default tables come from the state.
//
//   PbSession s = PbPushSession(L);
//   PbEncode(L, s, type, tableIdx, out);      // appends the message bytes to out
//   PbDecode(L, s, type, bytes, tableIdx);    // pushes the decoded table
//   PbPushDefaults(L, s, type);               // pushes pb.defaults(type)
//
// Malformed input raises a Lua error with a message naming the field or offset; nesting is
// limited so hostile data cannot exhaust the C stack. The session's userdata must stay on the
// stack during the call.

#include <string>
#include <string_view>

#include "platform/luamods/pb_state.h"

struct lua_State;

namespace keel::luamods {

inline constexpr int PB_MAX_DEPTH = 100;

void PbEncode(lua_State* L, const PbSession& s, const PbType* t, int tableIdx, std::string& out);
// pb.pack: arguments firstArg..lastArg are the values of t's fields in number order (nil: left
// out). A wrong value is a bad-argument error at its position; t's own encode hook is not run.
void PbEncodeArgs(lua_State* L, const PbSession& s, const PbType* t, int firstArg, int lastArg, std::string& out);
// tableIdx 0: decode into a new table, which gets the default values the options ask for; a
// table passed in gets none. bare: no defaults and no decode hook for t itself (pb.unpack).
void PbDecode(lua_State* L, const PbSession& s, const PbType* t, std::string_view data, int tableIdx,
              bool bare = false);
// Pushes what pb.unpack gives for field f of t absent from the data: nil unless t's decodes fill
// defaults; then a message field (map and repeated ones too) gives an empty message of its type
// decoded, any other repeated field an empty table, a scalar its default.
void PbPushAbsentField(lua_State* L, const PbSession& s, const PbType* t, const PbField& f);
void PbPushDefaults(lua_State* L, const PbSession& s, const PbType* t);
// Pushes a field's schema default (zero when zeroIfNone), or nil when it has none.
void PbPushFieldDefault(lua_State* L, const PbSchema& schema, const PbOptions& o, const PbField& f, bool zeroIfNone);

}  // namespace keel::luamods
