// Encoding of Lua tables into protobuf wire format and decoding back, per the state's options.
#include "platform/luamods/pb_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lua.hpp>

namespace keel::luamods {

namespace {

// The wire type number is the index. Anything outside 0 to 5 gets the fallback: 6 and 7, which a
// tag's three low bits can hold, and the -1 that DecodeField passes as the expected type of a
// field whose own type is not valid.
const char* WireTypeName(int wt) {
    static const char* const NAMES[] = {"varint", "64bit", "bytes", "gstart", "gend", "32bit"};
    return wt >= 0 && wt <= 5 ? NAMES[wt] : "<unknown>";
}

// The field's type name, "<unknown>" when the descriptor gave none.
const char* TypeNameOf(const PbField& f) {
    const char* name = PbFieldTypeName(f.type);
    return name ? name : "<unknown>";
}

[[noreturn]] void UnknownTypeError(lua_State* L, const PbField& f) {
    luaL_error(L, "unknown type <unknown> (%d) of field '%s'", f.type, f.name.c_str());
    abort();   // not reached
}

// A counter rather than a flag, because hooks run Lua code in the middle of an encode or decode
// and that code may start another one on the same state: the count then goes from 1 to 2 and back
// to 1, so the outer run still counts as active.
struct BusyGuard {
    PbState* S;
    explicit BusyGuard(PbState* s) : S(s) { ++S->busy; }
    ~BusyGuard() { --S->busy; }
};

// What one encode or decode carries through its recursive calls. It lives on the C++ stack of the
// entry function, so a nested run started by a hook has its own depth and its own list of open
// types.
struct Codec {
    lua_State* L;
    PbState* S;
    PbContext* X;
    // Absolute stack index of the context, whose environment holds the default tables. The slot
    // just below it must hold the state, since RunHook looks for the hooks at ctxIdx - 1.
    int ctxIdx;
    int depth = 0;
    std::vector<const PbType*> decoding;   // message types being decoded, outermost first
    int errorArg = 0;   // pb.pack: a wrong value is a bad argument at this position
    int defsIdx = 0;    // the context's default tables, when pushed for the whole decode
};

// A message or enum type the field refers to that was removed from the state: the field is left
// out of encodings and decodings.
inline bool TypeRemoved(const Codec& c, const PbField& f, const PbType* resolved) {
    // A null resolved type is not enough to tell: a type that was never loaded is null too, but
    // stands for an empty message and is kept. The name has to be known as removed as well.
    return !resolved && (f.type == PB_MESSAGE || f.type == PB_GROUP || f.type == PB_ENUM) &&
           c.S->schema.WasRemoved(f.typeName);
}

// Held for each message level, in both directions. It bounds the C++ recursion that nested input
// or a table containing itself would cause; level PB_MAX_DEPTH is still accepted, the next one
// raises an error.
struct DepthGuard {
    Codec& c;
    explicit DepthGuard(Codec& codec) : c(codec) {
        if (++c.depth > PB_MAX_DEPTH) luaL_error(c.L, "message nested too deep (more than %d levels)", PB_MAX_DEPTH);
        // All levels push onto the stack of one C function, for which Lua guarantees just 20 free
        // slots in total, so each level reserves its own. Code that leaves values on the stack
        // across a nested call has to fit in this reserve.
        luaL_checkstack(c.L, 20, "message nested too deep");
    }
    ~DepthGuard() { --c.depth; }
};

// Calls env[envName][t->name](value at top) when the hook is set; the result, unless nil,
// replaces the value at the top of the stack.
void RunHook(Codec& c, const char* envName, const std::string& typeName) {
    // The stack height is the same before and after: one value at the top goes in, and that value
    // or its replacement is at the top on return. Callers rely on this to find the result with
    // lua_gettop.
    lua_State* L = c.L;
    PbPushEnv(L, c.ctxIdx - 1, envName);   // hooks belong to the state, below the context
    lua_pushlstring(L, typeName.data(), typeName.size());
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return;
    }
    // The hook gets a copy, so the original is still there to keep when the hook returns nil.
    // Returning nil therefore means "unchanged" and cannot be used to drop a value.
    lua_pushvalue(L, -2);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) lua_pop(L, 1);
    else lua_replace(L, -2);
}

// ---------------------------------------------------------------- encoding

// "<expected> for field 'f', got <type>"; expected names the values accepted and how they relate
// to the field ("number/string expected at enum field").
[[noreturn]] void FieldTypeError(Codec& c, const PbField& f, const char* expected, int idx) {
    // The message stays on the stack, where lua_error takes it as the error value. With errorArg
    // set, luaL_argerror raises instead and adds the argument position, even when the wrong value
    // sits deep inside that argument's table.
    const char* message = lua_pushfstring(c.L, "%s field '%s', got %s", expected, f.name.c_str(), luaL_typename(c.L, idx));
    if (c.errorArg) luaL_argerror(c.L, c.errorArg, message);
    lua_error(c.L);
    abort();   // not reached
}

// Field 5 with wire type 2 gives 5 << 3 | 2 = 42, one byte; from field 16 on the tag takes two
// bytes or more. Going through uint32_t first keeps a negative number from spreading its sign into
// the upper 32 bits.
void WriteTag(std::string& out, int32_t number, int wt) {
    WriteVarint(out, (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 3) | static_cast<uint64_t>(wt));
}

// out[mark] holds a one-byte placeholder for the length of everything after it.
void FixLength(std::string& out, size_t mark) {
    // A length under 128 fits the placeholder. A longer one replaces it and shifts the payload:
    // with mark 1 and a size of 302, len is 300, the prefix is AC 02 and the string grows to 303
    // bytes. Inner lengths are fixed before outer ones, and an outer mark lies further left, so
    // the shift does not invalidate it.
    size_t len = out.size() - mark - 1;
    if (len < 0x80) {
        out[mark] = static_cast<char>(len);
        return;
    }
    std::string prefix;
    WriteVarint(prefix, len);
    out.replace(mark, 1, prefix);
}

// Declared early because messages nest: EncodeValue calls it for sub-messages, and it reaches
// EncodeValue again through EncodeField.
void EncodeMessage(Codec& c, const PbType* t, int idx, std::string& out);

// With encode hooks on, the hook of the type sees the value before anything checks it, so it
// may turn any value into the message table or enum value to encode. Returns the index of the
// value to encode: idx, or the hook's result pushed on top.
int EncodeHooked(Codec& c, const std::string& typeName, int idx) {
    if (!c.X->options.encodeHooks) return idx;
    // The hook works on a copy pushed on top, so the slot at idx keeps the caller's value. The
    // extra slot stays after the return; each caller records the top beforehand and restores it
    // with lua_settop.
    lua_pushvalue(c.L, idx);
    RunHook(c, PB_ENV_ENCHOOKS, typeName);
    return lua_gettop(c.L);
}

// Reads the value as 64 bits and leaves the narrowing to the caller. A number with a fraction or
// out of range gets its own message, while a value of the wrong kind goes through FieldTypeError
// and so can become an argument error.
int64_t FieldInt(Codec& c, const PbField& f, int idx) {
    int64_t v = 0;
    switch (ParseInt64(c.L, idx, v)) {
    case IntParse::Ok: break;
    case IntParse::NoIntRep: luaL_error(c.L, "number has no integer representation for field '%s'", f.name.c_str()); break;
    default: FieldTypeError(c, f, "number/'#number' expected for", idx);
    }
    return v;
}

// Accepts a name or a number. A string is looked up among the names first and parsed as a number
// only if that fails, so "RED" and "3" can both work; when the enum type is not loaded, just the
// numeric forms do.
void EncodeEnum(Codec& c, const PbField& f, int idx, std::string& out) {
    lua_State* L = c.L;
    int top = lua_gettop(L);
    const PbType* e = c.S->schema.Resolve(f);
    if (e) idx = EncodeHooked(c, e->name, idx);
    int64_t v;
    if (lua_type(L, idx) == LUA_TSTRING) {
        size_t len;
        const char* s = lua_tolstring(L, idx, &len);
        // The empty iterator serves to give both branches one type. It must not be compared or
        // followed, which is why the next line tests e first.
        auto it = e ? e->valueByName.find(std::string(s, len)) : decltype(e->valueByName.end()){};
        if (e && it != e->valueByName.end()) v = it->second;
        else if (!ToInt64(L, idx, v))
            luaL_error(L, "can not encode unknown enum '%s' at field '%s'", s, f.name.c_str());
    } else if (lua_type(L, idx) == LUA_TNUMBER) {
        v = FieldInt(c, f, idx);
    } else {
        FieldTypeError(c, f, "number/string expected at enum", idx);
    }
    // Enums go out as sign-extended 32-bit values: -1 becomes 64 one bits and takes ten varint
    // bytes. PushEnumValue narrows to int32 again to find the name.
    WriteVarint(out, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v))));
    // Drops the hook's result, if one was pushed, so callers looping over array elements find the
    // stack as they left it.
    lua_settop(L, top);
}

// Writes one value of field f (no tag) from the stack slot idx.
void EncodeValue(Codec& c, const PbField& f, int idx, std::string& out) {
    // Leaving the tag to the caller lets the same code write single fields, array elements and the
    // untagged values of a packed array. The stack height is unchanged on return.
    lua_State* L = c.L;
    switch (f.type) {
    case PB_DOUBLE: case PB_FLOAT: {
        // lua_isnumber also accepts strings that convert to a number, so "1.5" is valid for a
        // double field.
        if (!lua_isnumber(L, idx)) FieldTypeError(c, f, "number expected for", idx);
        double d = lua_tonumber(L, idx);
        if (f.type == PB_DOUBLE) {
            uint64_t bits;
            // Copying the bytes is the defined way to get at the bit pattern of a floating-point
            // number; a pointer cast would break the aliasing rules.
            std::memcpy(&bits, &d, 8);
            WriteFixed64(out, bits);
        } else {
            float fl = static_cast<float>(d);
            uint32_t bits;
            std::memcpy(&bits, &fl, 4);
            WriteFixed32(out, bits);
        }
        break;
    }
    // Narrowed to 32 bits, then widened with its sign, as protobuf requires so that a reader
    // taking the field for int64 sees the same number. 4294967295 wraps to -1 here and takes ten
    // bytes.
    case PB_INT32: WriteVarint(out, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(FieldInt(c, f, idx))))); break;
    // Keeps the low 32 bits without sign extension: -1 becomes 4294967295 and takes five bytes,
    // not ten.
    case PB_UINT32: WriteVarint(out, static_cast<uint32_t>(FieldInt(c, f, idx))); break;
    case PB_INT64: case PB_UINT64: WriteVarint(out, static_cast<uint64_t>(FieldInt(c, f, idx))); break;
    // Zigzag maps small negative numbers to small varints (0, -1, 1, -2 become 0, 1, 2, 3), so -1
    // takes one byte where int32 needs ten.
    case PB_SINT32: WriteVarint(out, EncodeZigZag32(static_cast<int32_t>(FieldInt(c, f, idx)))); break;
    case PB_SINT64: WriteVarint(out, EncodeZigZag(FieldInt(c, f, idx))); break;
    case PB_FIXED32: case PB_SFIXED32: WriteFixed32(out, static_cast<uint32_t>(FieldInt(c, f, idx))); break;
    case PB_FIXED64: case PB_SFIXED64: WriteFixed64(out, static_cast<uint64_t>(FieldInt(c, f, idx))); break;
    // Takes a value of any Lua type by Lua's notion of truth: just false and nil give 0, while the
    // number 0 and the empty string give 1.
    case PB_BOOL: WriteVarint(out, lua_toboolean(L, idx) ? 1 : 0); break;
    case PB_STRING: case PB_BYTES: {
        // The exact type is tested because lua_isstring would let numbers through, and
        // lua_tolstring would then turn the number in the slot into a string.
        if (lua_type(L, idx) != LUA_TSTRING) FieldTypeError(c, f, "string expected for", idx);
        size_t len;
        const char* s = lua_tolstring(L, idx, &len);
        WriteBytes(out, std::string_view(s, len));
        break;
    }
    case PB_ENUM: EncodeEnum(c, f, idx, out); break;
    case PB_MESSAGE: case PB_GROUP: {
        int top = lua_gettop(L);
        const PbType* sub = c.S->schema.Resolve(f);
        // The hook has to run before the table check below, since it may turn, say, a string into
        // the message table.
        if (sub && !sub->isEnum) idx = EncodeHooked(c, sub->name, idx);
        if (!lua_istable(L, idx)) FieldTypeError(c, f, "table expected at", idx);
        if (sub && sub->isEnum) luaL_error(L, "type '%s' of field '%s' is an enum", f.typeName.c_str(), f.name.c_str());
        if (!sub) {
            // A type never loaded stands for a message without fields.
            if (f.type == PB_MESSAGE) out.push_back('\0');
        } else if (f.type == PB_GROUP) {
            // A group has no length in front: its end is marked by a closing tag, which
            // EncodeTagged writes after this returns.
            EncodeMessage(c, sub, idx, out);
        } else {
            // The length is not known until the body is written, so one byte is reserved here and
            // corrected by FixLength.
            size_t mark = out.size();
            out.push_back('\0');
            EncodeMessage(c, sub, idx, out);
            FixLength(out, mark);
        }
        lua_settop(L, top);
        break;
    }
    default: UnknownTypeError(L, f);
    }
}

// Writes tag and value, then takes both back if skipZero is set and the value turned out to be
// zero. An int32 0 in field 1 writes 08 00 and is cut off again; a double 0.0 is eight zero bytes,
// the longest zero there is, hence the limit of 8. A double -0.0 has its sign bit set and is kept,
// and so is a string holding one zero byte, because its length byte is 1.
void EncodeTagged(Codec& c, const PbField& f, int idx, std::string& out, bool skipZero) {
    size_t start = out.size();
    WriteTag(out, f.number, PbWireTypeOf(f.type));
    // The zero test has to start after the tag, which is not zero and would otherwise make every
    // value look non-zero.
    size_t value = out.size();
    EncodeValue(c, f, idx, out);
    if (f.type == PB_GROUP) {
        WriteTag(out, f.number, WIRE_GEND);
    } else if (skipZero && out.size() - value <= 8 &&
               std::all_of(out.begin() + static_cast<std::ptrdiff_t>(value), out.end(), [](char ch) { return ch == 0; })) {
        out.resize(start);   // a zero value, a false or an empty string: implicit default
    }
}

// A copy of a Lua table key that can be sorted outside the Lua stack. Booleans are held in number
// as 0 or 1. Kinds are compared by Lua type code first, so booleans come before numbers and
// numbers before strings; Lua allows no NaN as a key, so the order is strict.
struct MapKey {
    int type;
    double number;
    std::string text;
    bool operator<(const MapKey& o) const {
        if (type != o.type) return type < o.type;
        return type == LUA_TSTRING ? text < o.text : number < o.number;
    }
};

// A map entry travels as a small message with the key in field 1 and the value in field 2. The
// pair a = 1 in a string to int32 map at field 3 becomes 1A 05 0A 01 61 10 01. Both indexes must
// be absolute, because the key copy is pushed on top of them.
void EncodeMapEntry(Codec& c, const PbField& f, const PbType* entry, int keyIdx, int valueIdx, std::string& out) {
    const PbField* kf = entry->FieldByNumber(1);
    const PbField* vf = entry->FieldByNumber(2);
    WriteTag(out, f.number, WIRE_BYTES);
    size_t mark = out.size();
    out.push_back('\0');
    lua_pushvalue(c.L, keyIdx);   // a copy: lua_tolstring must not touch the key lua_next walks
    // Zero keys and values are written out in full here: skipZero is false for both halves of the
    // entry.
    if (kf) EncodeTagged(c, *kf, lua_gettop(c.L), out, false);
    lua_pop(c.L, 1);
    if (vf) EncodeTagged(c, *vf, valueIdx, out, false);
    FixLength(out, mark);
}

// idx must be absolute, since the traversal pushes onto the stack before using it again.
void EncodeMap(Codec& c, const PbField& f, const PbType* entry, int idx, std::string& out) {
    lua_State* L = c.L;
    // Without ordering the entries follow lua_next, whose order Lua does not define, so equal
    // tables may encode to different bytes.
    if (!c.X->options.encodeOrder) {
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            EncodeMapEntry(c, f, entry, lua_gettop(L) - 1, lua_gettop(L), out);
            lua_pop(L, 1);
        }
        return;
    }
    // The ordered path collects all keys, sorts them and then fetches each value again by key.
    // That costs a copy of the keys but makes the output depend on the content of the map alone.
    std::vector<MapKey> keys;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        MapKey k{lua_type(L, -2), 0, {}};
        if (k.type == LUA_TSTRING) {
            size_t len;
            const char* s = lua_tolstring(L, -2, &len);
            k.text.assign(s, len);
        } else if (k.type == LUA_TNUMBER) {
            k.number = lua_tonumber(L, -2);
        } else if (k.type == LUA_TBOOLEAN) {
            k.number = lua_toboolean(L, -2);
        } else {
            luaL_error(L, "invalid key type for map field '%s': %s", f.name.c_str(), luaL_typename(L, -2));
        }
        keys.push_back(std::move(k));
        // Pops the value and leaves the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
    }
    std::sort(keys.begin(), keys.end());
    for (const MapKey& k : keys) {
        if (k.type == LUA_TSTRING) lua_pushlstring(L, k.text.data(), k.text.size());
        else if (k.type == LUA_TNUMBER) lua_pushnumber(L, k.number);
        else lua_pushboolean(L, k.number != 0);
        // lua_rawget uses up the key it looks for, so a second copy is pushed. Key and value then
        // lie in the two top slots, the layout the unordered loop has as well.
        lua_pushvalue(L, -1);
        lua_rawget(L, idx);
        EncodeMapEntry(c, f, entry, lua_gettop(L) - 1, lua_gettop(L), out);
        lua_pop(L, 2);
    }
}

// Chooses among the forms a field can take: single value, map, packed array, or one tagged value
// per element. Callers have already sorted out nil, which stands for an absent field.
void EncodeField(Codec& c, const PbField& f, int idx, std::string& out) {
    lua_State* L = c.L;
    const PbType* sub = f.typeName.empty() ? nullptr : c.S->schema.Resolve(f);
    if (TypeRemoved(c, f, sub)) return;
    if (!f.repeated) {
        // Zero values are dropped just for fields whose absence means the same as zero, and kept
        // even then when encode defaults are on. For other fields an explicit 0 differs from
        // absence and is sent.
        EncodeTagged(c, f, idx, out, f.implicitPresence && !c.X->options.encodeDefaults);
        return;
    }
    if (!lua_istable(L, idx)) FieldTypeError(c, f, "table expected at", idx);
    if (f.type == PB_MESSAGE && sub && sub->isMap) {
        EncodeMap(c, f, sub, idx, out);
        return;
    }
    // One tag and one length cover all elements, which follow without tags: {1, 2, 300} in field 4
    // becomes 22 04 01 02 AC 02.
    if (f.packed) {
        WriteTag(out, f.number, WIRE_BYTES);
        size_t mark = out.size();
        out.push_back('\0');
        for (int i = 1;; ++i) {
            lua_rawgeti(L, idx, i);
            // The first nil ends the array, so {1, nil, 3} sends 1 alone. The nil itself is popped
            // after the loop.
            if (lua_isnil(L, -1)) break;
            EncodeValue(c, f, lua_gettop(L), out);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        FixLength(out, mark);   // an empty array is sent as an empty packed value
        return;
    }
    for (int i = 1;; ++i) {
        lua_rawgeti(L, idx, i);
        if (lua_isnil(L, -1)) break;
        // Zero elements must be written: leaving one out would move the later elements down by one
        // position at the reader.
        EncodeTagged(c, f, lua_gettop(L), out, false);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void EncodeMessage(Codec& c, const PbType* t, int idx, std::string& out) {
    lua_State* L = c.L;
    DepthGuard depth(c);
    int top = lua_gettop(L);
    // A relative index would point elsewhere as soon as a field name is pushed, so it is made
    // absolute first.
    idx = idx < 0 ? top + idx + 1 : idx;
    // The lookup is raw, so defaults supplied through a metatable's __index are not found and not
    // sent. Looping over the type's fields, not the table's keys, means keys that name no field
    // are ignored.
    auto encodeOne = [&](const PbField& f) {
        lua_pushlstring(L, f.name.data(), f.name.size());
        lua_rawget(L, idx);
        if (!lua_isnil(L, -1)) EncodeField(c, f, lua_gettop(L), out);
        lua_pop(L, 1);
    };
    // By field number when ordering is on, otherwise in the order in which the type holds its
    // fields.
    if (c.X->options.encodeOrder)
        for (const PbField* f : t->byNumberOrder) encodeOne(*f);
    else
        for (const PbField& f : t->fields) encodeOne(f);
    lua_settop(L, top);
}

// ---------------------------------------------------------------- decoding

[[noreturn]] void DecodeError(Codec& c, const WireReader& r, const char* what) {
    // Offsets in messages count from 1, like string positions in Lua.
    luaL_error(c.L, "%s at offset %d", what, static_cast<int>(r.Offset()) + 1);
    abort();   // not reached
}

// The default text of a bytes field is written with C-style escapes; this turns it back into raw
// bytes. The text \303\251 becomes the two bytes C3 A9. A backslash at the very end has nothing to
// escape and is kept as it is.
std::string UnescapeBytes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch != '\\' || i + 1 >= text.size()) {
            out.push_back(ch);
            continue;
        }
        char e = text[++i];
        switch (e) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'a': out.push_back('\a'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'v': out.push_back('\v'); break;
        case 'x': {
            int v = 0, n = 0;
            // At most two hex digits belong to the escape: \x414 gives 4 * 16 + 1 = 65, the letter
            // A, followed by a plain 4.
            while (n < 2 && i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                char d = text[++i];
                v = v * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10));
                ++n;
            }
            out.push_back(static_cast<char>(v));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int v = e - '0', n = 1;
                // Octal escapes take up to three digits, the first of which is already in v: \101
                // gives (1 * 8 + 0) * 8 + 1 = 65.
                while (n < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7') {
                    v = v * 8 + (text[++i] - '0');
                    ++n;
                }
                out.push_back(static_cast<char>(v));
            } else {
                // Any other character stands for itself, which covers the escaped backslash and
                // the quotes.
                out.push_back(e);
            }
        }
    }
    return out;
}

// Pushes the name (or number) of an enum value; a decode hook set on the enum type may replace it.
// The name is that of the value as an int32; a number is the varint as read (a negative value
// sent as ten bytes is a 64-bit value).
void PushEnumValue(Codec& c, const PbType* e, uint64_t v) {
    // Stays null when numbers are asked for, when the enum type is not loaded, or when the value
    // has no name. All three push the number, so values added to an enum later still reach the
    // script.
    const std::string* name = nullptr;
    if (!c.X->options.enumAsValue && e) {
        auto it = e->nameByValue.find(static_cast<int32_t>(v));
        if (it != e->nameByValue.end()) name = &it->second;
    }
    if (name) lua_pushlstring(c.L, name->data(), name->size());
    else PushInt64(c.L, static_cast<int64_t>(v), true, c.X->options.int64Mode);
    if (c.X->options.decodeHooks && e) RunHook(c, PB_ENV_HOOKS, e->name);
}

// A length-delimited value, or an error saying whether its length or its bytes are cut short.
std::string_view ReadBytesOrError(Codec& c, WireReader& r) {
    // Taken before the read so that the first error can point at the length itself; the second one
    // reports where the bytes begin.
    size_t at = r.Offset();
    uint64_t len;
    if (!r.ReadVarint(len)) luaL_error(c.L, "invalid bytes length: 0 (at offset %d)", static_cast<int>(at) + 1);
    // The comparison is made in 64 bits before the pointer moves, so a huge length cannot carry it
    // past the end. The length goes into the message as text because it may not fit an int.
    if (len > r.Left()) {
        std::string n = std::to_string(len);
        luaL_error(c.L, "unfinished bytes (len %s at offset %d)", n.c_str(), static_cast<int>(r.Offset()) + 1);
    }
    // A view into the input, not a copy: it is valid as long as the bytes being decoded are.
    std::string_view bytes(r.pos, static_cast<size_t>(len));
    r.pos += len;
    return bytes;
}

// Skips the value of an unknown field; false when it is cut short (the rest is then dropped). A
// group start without a matching end, like a stray group end, is taken for a tag without a value.
bool SkipUnknown(WireReader& r, int wt) {
    if (wt == WIRE_GEND) return true;
    if (wt != WIRE_GSTART) return r.Skip(wt);
    const char* at = r.pos;
    // Goes back to just behind the start tag, so the fields inside the unfinished group are then
    // read as fields of the enclosing message.
    if (!r.Skip(wt)) r.pos = at;
    return true;
}

// Declared early for the recursion from DecodeValue, PushZero and FillDefaultContainers.
void DecodeMessage(Codec& c, const PbType* t, WireReader& r, int tableIdx, int groupNumber, bool bare = false);

// Pushes one value of field f read from r, whose wire type was checked by the caller.
void DecodeValue(Codec& c, const PbField& f, WireReader& r, int existingIdx) {
    // Works in two steps: the raw value is read by wire type, then interpreted by field type.
    // Exactly one value is pushed. A non-zero existingIdx names a table from an earlier occurrence
    // of the message, into which this one is merged.
    lua_State* L = c.L;
    Int64Mode mode = c.X->options.int64Mode;
    uint64_t u64 = 0;
    uint32_t u32 = 0;
    std::string_view bytes;
    int wt = PbWireTypeOf(f.type);
    if (wt == WIRE_VARINT && !r.ReadVarint(u64)) DecodeError(c, r, "invalid varint value");
    if (wt == WIRE_FIXED32 && !r.ReadFixed32(u32)) DecodeError(c, r, "invalid fixed32 value");
    if (wt == WIRE_FIXED64 && !r.ReadFixed64(u64)) DecodeError(c, r, "invalid fixed64 value");
    if (wt == WIRE_BYTES) bytes = ReadBytesOrError(c, r);
    switch (f.type) {
    // Keeps the low 32 bits, so the ten-byte form of -1 and the five-byte form FF FF FF FF 0F both
    // give -1.
    case PB_INT32: lua_pushnumber(L, static_cast<int32_t>(u64)); break;
    case PB_UINT32: lua_pushnumber(L, static_cast<uint32_t>(u64)); break;
    case PB_SINT32: lua_pushnumber(L, DecodeZigZag32(static_cast<uint32_t>(u64))); break;
    case PB_INT64: PushInt64(L, static_cast<int64_t>(u64), false, mode); break;
    case PB_UINT64: PushInt64(L, static_cast<int64_t>(u64), true, mode); break;
    case PB_SINT64: PushInt64(L, DecodeZigZag(u64), false, mode); break;
    case PB_BOOL: lua_pushboolean(L, u64 != 0); break;
    case PB_ENUM: PushEnumValue(c, c.S->schema.Resolve(f), u64); break;
    case PB_FIXED32: lua_pushnumber(L, u32); break;
    case PB_SFIXED32: lua_pushnumber(L, static_cast<int32_t>(u32)); break;
    case PB_FLOAT: {
        float fl;
        std::memcpy(&fl, &u32, 4);
        lua_pushnumber(L, fl);
        break;
    }
    case PB_FIXED64: PushInt64(L, static_cast<int64_t>(u64), true, mode); break;
    case PB_SFIXED64: PushInt64(L, static_cast<int64_t>(u64), false, mode); break;
    case PB_DOUBLE: {
        double d;
        std::memcpy(&d, &u64, 8);
        lua_pushnumber(L, d);
        break;
    }
    case PB_STRING: case PB_BYTES: lua_pushlstring(L, bytes.data(), bytes.size()); break;
    case PB_MESSAGE: case PB_GROUP: {
        const PbType* sub = c.S->schema.Resolve(f);
        if (sub && sub->isEnum) luaL_error(L, "type '%s' of field '%s' is an enum", f.typeName.c_str(), f.name.c_str());
        if (!sub) {
            // A type never loaded stands for a message without fields: its bytes are skipped.
            if (f.type == PB_GROUP && !r.Skip(WIRE_GSTART)) DecodeError(c, r, "unfinished group");
            // Pushes the table from the earlier occurrence again, so that its content is kept.
            if (existingIdx) lua_pushvalue(L, existingIdx);
            else lua_newtable(L);
        } else if (f.type == PB_MESSAGE) {
            // The sub-message gets its own reader, bounded to its bytes, so it cannot run into the
            // fields that follow. r has already moved past it.
            WireReader inner(bytes.data(), bytes.data() + bytes.size());
            DecodeMessage(c, sub, inner, existingIdx, 0);
        } else {
            // A group's end is found only by reading it, so it shares r and gets its number to
            // recognise the end tag.
            DecodeMessage(c, sub, r, existingIdx, f.number);
        }
        break;
    }
    default: UnknownTypeError(L, f);
    }
}

// Pushes the value a field takes when absent from a map entry.
void PushZero(Codec& c, const PbField& f) {
    if (f.type == PB_MESSAGE || f.type == PB_GROUP) {
        const PbType* sub = c.S->schema.Resolve(f);
        if (!sub || sub->isEnum) {
            lua_newtable(c.L);
            return;
        }
        // With nothing to read, the decode yields an empty message that still gets its type's
        // defaults and runs its decode hook, just like one that arrived empty.
        WireReader empty(nullptr, nullptr);
        DecodeMessage(c, sub, empty, 0, 0);
        return;
    }
    PbPushFieldDefault(c.L, c.S->schema, c.X->options, f, true);
}

// Gets t[f.name] as a table, creating it (with the "*map"/"*arr" metatable) when absent.
int FetchContainer(Codec& c, const PbField& f, int tableIdx, const char* metaKey) {
    // Leaves the container at the top of the stack and returns its index. A table already there is
    // reused, which is how elements and map entries spread over the input add up in one table.
    lua_State* L = c.L;
    lua_pushlstring(L, f.name.data(), f.name.size());
    lua_rawget(L, tableIdx);
    if (lua_istable(L, -1)) return lua_gettop(L);
    lua_pop(L, 1);
    lua_newtable(L);
    // During PbDecode the table of defaults lies on the stack already; otherwise it is fetched
    // here. Either way one slot is pushed, so the relative indexes below hold.
    if (c.defsIdx) lua_pushvalue(L, c.defsIdx);
    else PbPushEnv(L, c.ctxIdx, PB_ENV_USERDEFS);
    lua_getfield(L, -1, metaKey);
    if (lua_istable(L, -1)) lua_setmetatable(L, -3);
    else lua_pop(L, 1);
    lua_pop(L, 1);
    lua_pushlstring(L, f.name.data(), f.name.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, tableIdx);
    return lua_gettop(L);
}

// Slots base + 1 and base + 2 hold key and value, so the two may arrive in either order and a
// repeated one replaces the earlier. A second entry with the same key likewise overwrites the
// first in the map.
void DecodeMapEntry(Codec& c, const PbType* entry, std::string_view bytes, int mapIdx) {
    lua_State* L = c.L;
    const PbField* kf = entry->FieldByNumber(1);
    const PbField* vf = entry->FieldByNumber(2);
    if (!kf || !vf) luaL_error(L, "invalid map entry type '%s'", entry->name.c_str());
    int base = lua_gettop(L);
    lua_pushnil(L);
    lua_pushnil(L);
    WireReader r(bytes.data(), bytes.data() + bytes.size());
    while (r.Left()) {
        uint64_t tag;
        if (!r.ReadVarint(tag)) break;
        const PbField* which = (tag >> 3) == 1 ? kf : (tag >> 3) == 2 ? vf : nullptr;
        int wt = static_cast<int>(tag & 7);
        if (!which) {
            if (!SkipUnknown(r, wt)) break;
            continue;
        }
        // Checked here because DecodeValue reads by the field's declared type and trusts its
        // caller for the wire type.
        if (wt != PbWireTypeOf(which->type)) DecodeError(c, r, "type mismatch in map entry");
        DecodeValue(c, *which, r, 0);
        lua_replace(L, which == kf ? base + 1 : base + 2);
    }
    // Writers may leave out a zero key. It has to be filled in, as lua_rawset raises an error for
    // a nil key.
    if (lua_isnil(L, base + 1)) {
        PbPushFieldDefault(L, c.S->schema, c.X->options, *kf, true);
        lua_replace(L, base + 1);
    }
    // A nil value would make the assignment store nothing, and the entry would vanish; it becomes
    // zero or an empty message instead.
    if (lua_isnil(L, base + 2)) {
        PushZero(c, *vf);
        lua_replace(L, base + 2);
    }
    lua_rawset(L, mapIdx);
}

// Decodes one occurrence of field f into the table; false when the field is to be left out
// because its type was removed (its value is skipped).
bool DecodeField(Codec& c, const PbField& f, int wt, WireReader& r, int tableIdx) {
    // Every path that returns leaves the stack at top, so the loop in DecodeMessage can keep its
    // table at a fixed index.
    lua_State* L = c.L;
    int top = lua_gettop(L);
    int expected = PbWireTypeOf(f.type);
    if (!PbIsFieldType(f.type)) {
        if (wt > WIRE_FIXED32) UnknownTypeError(L, f);
        // -1 is no wire type, so the error text names the expected one as "<unknown>".
        expected = -1;
        goto mismatch;
    }
    if (!f.typeName.empty()) {
        const PbType* sub = c.S->schema.Resolve(f);
        if (TypeRemoved(c, f, sub)) {
            // If even skipping fails, the reader is moved to its end, which makes the caller's
            // loop stop as it does for an unknown field cut short.
            if (!SkipUnknown(r, wt)) r.pos = r.end;
            return false;
        }
    }
    if (f.repeated) {
        const PbType* entry = f.type == PB_MESSAGE ? c.S->schema.Resolve(f) : nullptr;
        if (entry && entry->isMap) {
            if (wt != WIRE_BYTES) goto mismatch;
            std::string_view bytes = ReadBytesOrError(c, r);
            int mapIdx = FetchContainer(c, f, tableIdx, PB_MAP_META_KEY);
            DecodeMapEntry(c, entry, bytes, mapIdx);
        } else if (wt == WIRE_BYTES && PbIsPackable(f.type)) {
            std::string_view bytes = ReadBytesOrError(c, r);
            int arr = FetchContainer(c, f, tableIdx, PB_ARRAY_META_KEY);
            // Counting on from the present length joins several runs: after {1, 2} a second run
            // holding 3 starts at n = 2 and stores it at index 3.
            int n = static_cast<int>(lua_objlen(L, arr));
            WireReader inner(bytes.data(), bytes.data() + bytes.size());
            while (inner.Left()) {
                DecodeValue(c, f, inner, 0);
                lua_rawseti(L, arr, ++n);
            }
        } else {
            if (wt != expected) goto mismatch;
            int arr = FetchContainer(c, f, tableIdx, PB_ARRAY_META_KEY);
            int n = static_cast<int>(lua_objlen(L, arr));
            DecodeValue(c, f, r, 0);
            lua_rawseti(L, arr, n + 1);
        }
        lua_settop(L, top);
        return true;
    }
    if (wt != expected) goto mismatch;
    // The name goes first because lua_rawset expects key, then value. For messages the old table
    // lies between the two for a while and is removed again after decoding.
    lua_pushlstring(L, f.name.data(), f.name.size());
    if (f.type == PB_MESSAGE || f.type == PB_GROUP) {
        lua_pushvalue(L, -1);
        lua_rawget(L, tableIdx);   // an earlier occurrence is merged into
        // 0 tells DecodeValue to build a new table; this also happens when a hook had replaced the
        // earlier message with something other than a table.
        int existing = lua_istable(L, -1) ? lua_gettop(L) : 0;
        DecodeValue(c, f, r, existing);
        lua_remove(L, -2);
    } else {
        DecodeValue(c, f, r, 0);
    }
    lua_rawset(L, tableIdx);
    lua_settop(L, top);
    return true;
mismatch:
    luaL_error(L, "type mismatch for %sfield '%s' at offset %d, %s expected for type %s, got %s",
               f.repeated ? "repeated " : "", f.name.c_str(), static_cast<int>(r.Offset()) + 1,
               WireTypeName(expected), TypeNameOf(f), WireTypeName(wt));
    return false;
}

// Fields decoded into a fresh table, by index into PbType::fields (the first 256).
struct SeenFields {
    // Field i is bit i % 64 of word i / 64, so field 70 is bit 6 of bits[1]. From 256 on Mark does
    // nothing and Has answers false, so false there means "not known" and callers have to look in
    // the table itself.
    uint64_t bits[4] = {0, 0, 0, 0};
    void Mark(size_t i) {
        if (i < 256) bits[i / 64] |= uint64_t{1} << (i % 64);
    }
    bool Has(size_t i) const { return i < 256 && (bits[i / 64] >> (i % 64)) & 1; }
};

PbDefaultMode EffectiveDefaultMode(const Codec& c, const PbType* t) {
    PbDefaultMode mode = c.X->options.defaultMode;
    // Auto depends on the type: proto3 messages have their defaults filled in, others get none.
    if (mode == PbDefaultMode::Auto) mode = t->isProto3 ? PbDefaultMode::Use : PbDefaultMode::None;
    return mode;
}

// The defaults table serves as metatable and as its own __index, so reading an absent field finds
// the default without a copy in each message. Messages of one type share this table.
void SetDefaultMetatable(Codec& c, const PbType* t, int tableIdx) {
    lua_State* L = c.L;
    PbPushDefaults(L, PbSession{c.S, c.X, c.ctxIdx}, t);
    int defs = lua_gettop(L);
    lua_getfield(L, defs, "__index");
    // An __index already present is kept, so one set by the script in its own defaults table still
    // applies.
    if (lua_isnil(L, -1)) {
        lua_pushvalue(L, defs);
        lua_setfield(L, defs, "__index");
    }
    lua_pop(L, 1);
    lua_setmetatable(L, tableIdx);
}

// Use mode: gives every field of the default table that was not decoded its default value.
void FillDefaults(Codec& c, const PbType* t, int tableIdx, const SeenFields& seen) {
    lua_State* L = c.L;
    if (c.X->hasUserDefaults) {   // the default table may be the script's own: copy from it
        PbPushDefaults(L, PbSession{c.S, c.X, c.ctxIdx}, t);
        int defs = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, defs)) {
            // The table's own __index (set when it serves as a metatable) is no field.
            bool index = lua_type(L, -2) == LUA_TSTRING && std::strcmp(lua_tostring(L, -2), "__index") == 0;
            // The lookup is raw, so that a metatable on the decoded table cannot make a missing
            // field look present.
            lua_pushvalue(L, -2);
            lua_rawget(L, tableIdx);
            bool absent = !index && lua_isnil(L, -1);
            lua_pop(L, 1);
            if (absent) {
                // Turns key, value into key, key, value: lua_rawset takes the upper two and the
                // lower key remains for lua_next.
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, tableIdx);
            } else {
                lua_pop(L, 1);
            }
        }
        lua_settop(L, defs - 1);
        return;
    }
    for (size_t i = 0; i < t->fields.size(); ++i) {
        const PbField& f = t->fields[i];
        // The bit test spares a table lookup for the fields it covers.
        if (!f.inDefaults || seen.Has(i)) continue;
        lua_pushlstring(L, f.name.data(), f.name.size());
        // Beyond the range of the bits the table itself has to tell whether the field was decoded.
        if (i >= 256) {
            lua_pushvalue(L, -1);
            lua_rawget(L, tableIdx);
            bool absent = lua_isnil(L, -1);
            lua_pop(L, 1);
            if (!absent) {
                lua_pop(L, 1);
                continue;
            }
        }
        PbPushFieldDefault(L, c.S->schema, c.X->options, f, true);
        lua_rawset(L, tableIdx);
    }
}

// Empty tables for absent repeated and map fields (always when defaults are filled, else with
// decode_default_array) and, with decode_default_message, decoded empty sub-messages.
void FillDefaultContainers(Codec& c, const PbType* t, int tableIdx, const SeenFields& seen, bool fillsDefaults) {
    lua_State* L = c.L;
    const PbOptions& o = c.X->options;
    // With the metatable mode too, each message gets its own empty tables here.
    bool arrays = o.decodeDefaultArray || fillsDefaults;
    if (!arrays && !o.decodeDefaultMessage) return;
    for (size_t i = 0; i < t->fields.size(); ++i) {
        const PbField& f = t->fields[i];
        if (seen.Has(i)) continue;
        bool array = f.repeated && arrays;
        // Members of a oneof are left out, since creating one would look as if it had been set.
        bool message = !f.repeated && f.oneofIndex < 0 && f.type == PB_MESSAGE && o.decodeDefaultMessage;
        if (!array && !message) continue;
        lua_pushlstring(L, f.name.data(), f.name.size());
        // Needed besides the bits: fields from index 256 on are not tracked.
        lua_rawget(L, tableIdx);
        bool absent = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!absent) continue;
        const PbType* sub = f.typeName.empty() ? nullptr : c.S->schema.Resolve(f);
        if (TypeRemoved(c, f, sub)) continue;
        if (array) {
            FetchContainer(c, f, tableIdx, sub && sub->isMap ? PB_MAP_META_KEY : PB_ARRAY_META_KEY);
            lua_pop(L, 1);
            continue;
        }
        // decoding also holds the current type, so a Node with an absent field of type Node gets
        // no child. Indirect cycles are caught as well, because every enclosing type is in the
        // list.
        if (!sub || sub->isEnum || std::find(c.decoding.begin(), c.decoding.end(), sub) != c.decoding.end())
            continue;   // a recursive type would never end
        lua_pushlstring(L, f.name.data(), f.name.size());
        WireReader empty(nullptr, nullptr);
        DecodeMessage(c, sub, empty, 0, 0);
        lua_rawset(L, tableIdx);
    }
}

// Decodes fields from r into a new table (tableIdx 0) or into the table at tableIdx, and leaves
// the result on the stack. groupNumber != 0: a group body, ended by its end tag. Only a new table
// gets default values; a bare decode (pb.unpack's message) gets neither defaults nor its hook.
// A tag or an unknown field's value cut short ends the message: what follows is dropped.
void DecodeMessage(Codec& c, const PbType* t, WireReader& r, int tableIdx, int groupNumber, bool bare) {
    // The one routine for whole messages, groups, merges and empty messages made for defaults.
    // Fields come first, then defaults, which need to know what was seen, and the hook last, so it
    // gets the finished table and may replace it.
    lua_State* L = c.L;
    DepthGuard depth(c);
    // For a merge this is a second reference to the same table, so fields are written straight
    // into it.
    if (tableIdx) lua_pushvalue(L, tableIdx);
    else lua_createtable(L, 0, static_cast<int>(t->fields.size()));
    int tidx = lua_gettop(L);
    // Paired with the pop near the end; FillDefaultContainers must run between the two.
    c.decoding.push_back(t);
    PbDefaultMode defaultMode = tableIdx || bare ? PbDefaultMode::None : EffectiveDefaultMode(c, t);
    if (defaultMode == PbDefaultMode::Metatable) SetDefaultMetatable(c, t, tidx);
    SeenFields seen;
    bool ended = false;
    while (r.Left()) {
        uint64_t tag;
        if (!r.ReadVarint(tag)) break;
        int wt = static_cast<int>(tag & 7);
        uint64_t number = tag >> 3;
        if (wt == WIRE_GEND && groupNumber && number == static_cast<uint64_t>(groupNumber)) {
            ended = true;
            break;
        }
        // Protobuf field numbers end at 2^29 - 1. Without the bound, the cast could turn a huge
        // number into a small valid one: 2^32 + 1 would be taken for field 1.
        const PbField* f = number <= 0x1FFFFFFF ? t->FieldByNumber(static_cast<int32_t>(number)) : nullptr;
        if (!f) {
            if (!SkipUnknown(r, wt)) break;
            continue;
        }
        // A field whose type was removed is not marked as seen and does not set its oneof's name.
        if (!DecodeField(c, *f, wt, r, tidx)) continue;
        // f points into t->fields, so the difference is its index there, the numbering SeenFields
        // uses.
        seen.Mark(static_cast<size_t>(f - t->fields.data()));
        // The oneof's name tells which of its fields was set.
        if (f->oneofIndex >= 0 && static_cast<size_t>(f->oneofIndex) < t->oneofs.size()) {
            const std::string& oneof = t->oneofs[static_cast<size_t>(f->oneofIndex)];
            lua_pushlstring(L, oneof.data(), oneof.size());
            lua_pushlstring(L, f->name.data(), f->name.size());
            lua_rawset(L, tidx);
        }
    }
    if (groupNumber && !ended) DecodeError(c, r, "unfinished group");
    bool fillsDefaults = defaultMode == PbDefaultMode::Use || defaultMode == PbDefaultMode::Metatable;
    if (defaultMode == PbDefaultMode::Use) FillDefaults(c, t, tidx, seen);
    if (!tableIdx && !bare) FillDefaultContainers(c, t, tidx, seen, fillsDefaults);
    c.decoding.pop_back();
    if (c.X->options.decodeHooks && !bare) RunHook(c, PB_ENV_HOOKS, t->name);
}

}  // namespace

// Pushes exactly one value, nil included, so callers can store it without looking. The form
// follows the options: 64-bit integers by int64Mode, enums by name or number. A caller that caches
// the result has to renew it when those change.
void PbPushFieldDefault(lua_State* L, const PbSchema& schema, const PbOptions& o, const PbField& f, bool zeroIfNone) {
    if (!f.hasDefault && !zeroIfNone) {
        lua_pushnil(L);
        return;
    }
    const std::string& text = f.defaultText;
    bool has = f.hasDefault;
    switch (f.type) {
    case PB_DOUBLE: case PB_FLOAT:
        lua_pushnumber(L, has ? std::strtod(text.c_str(), nullptr) : 0.0);
        break;
    case PB_INT32: case PB_SINT32: case PB_SFIXED32: case PB_UINT32: case PB_FIXED32:
        // A double holds every 32-bit integer exactly, signed or unsigned, so one conversion
        // serves all five types.
        lua_pushnumber(L, has ? std::strtod(text.c_str(), nullptr) : 0.0);
        break;
    case PB_INT64: case PB_SINT64: case PB_SFIXED64:
        // Base 0 takes decimal, 0x and leading-zero octal text.
        PushInt64(L, has ? std::strtoll(text.c_str(), nullptr, 0) : 0, false, o.int64Mode);
        break;
    case PB_UINT64: case PB_FIXED64:
        // Parsed as unsigned, since strtoll would stop at 2^63 - 1. The text 18446744073709551615
        // becomes -1 in the cast with the same bits, and the true flag has them shown as unsigned.
        PushInt64(L, has ? static_cast<int64_t>(std::strtoull(text.c_str(), nullptr, 0)) : 0, true, o.int64Mode);
        break;
    case PB_BOOL:   // a default that is neither true nor false stands for none
        if (has && text != "true" && text != "false") lua_pushnil(L);
        else lua_pushboolean(L, has && text == "true");
        break;
    case PB_STRING: lua_pushlstring(L, text.data(), has ? text.size() : 0); break;
    case PB_BYTES: {
        std::string bytes = has ? UnescapeBytes(text) : std::string();
        lua_pushlstring(L, bytes.data(), bytes.size());
        break;
    }
    case PB_ENUM: {
        const PbType* e = schema.Resolve(f);
        if (has) {
            // A default name the enum does not list, or whose enum is not loaded, is pushed as
            // text even when numbers are asked for.
            if (o.enumAsValue && e && e->valueByName.count(text)) lua_pushnumber(L, e->valueByName.at(text));
            else lua_pushlstring(L, text.data(), text.size());
        } else {   // the zero value, by name when it has one
            auto zero = e && !o.enumAsValue ? e->nameByValue.find(0) : decltype(e->nameByValue.end()){};
            if (e && !o.enumAsValue && zero != e->nameByValue.end())
                lua_pushlstring(L, zero->second.data(), zero->second.size());
            else
                lua_pushnumber(L, 0);
        }
        break;
    }
    // Messages and groups have no default value here; PushZero builds theirs.
    default: lua_pushnil(L);
    }
}

// Leaves one table on the stack: the script's own for this type if there is one, else the
// generated one from the cache, else a new one that is cached under the type's name.
void PbPushDefaults(lua_State* L, const PbSession& s, const PbType* t) {
    PbState* S = s.state;
    PbContext* X = s.context;
    PbPushEnv(L, s.contextIdx, PB_ENV_USERDEFS);
    lua_pushlstring(L, t->name.data(), t->name.size());
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 2);
    // Generated defaults depend on both the schema and the options, so a change in either discards
    // the whole cache. Tables set by the script are kept apart and survive this.
    if (X->defaultsGeneration != S->schema.Generation() || X->defaultsEpoch != X->optionsEpoch) {
        lua_getfenv(L, s.contextIdx);
        lua_newtable(L);
        lua_setfield(L, -2, PB_ENV_GENDEFS);
        lua_pop(L, 1);
        X->defaultsGeneration = S->schema.Generation();
        X->defaultsEpoch = X->optionsEpoch;
    }
    PbPushEnv(L, s.contextIdx, PB_ENV_GENDEFS);
    lua_pushlstring(L, t->name.data(), t->name.size());
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    for (const PbField& f : t->fields) {
        if (!f.inDefaults) continue;
        lua_pushlstring(L, f.name.data(), f.name.size());
        PbPushFieldDefault(L, S->schema, X->options, f, true);
        lua_rawset(L, -3);
    }
    // Stores the new table in the cache, which lies at -4 after the two pushes; removing the cache
    // then leaves the table alone on top.
    lua_pushlstring(L, t->name.data(), t->name.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void PbEncode(lua_State* L, const PbSession& s, const PbType* t, int tableIdx, std::string& out) {
    BusyGuard busy(s.state);
    Codec c{L, s.state, s.context, s.contextIdx, 0, {}};
    // The argument must be a table even when a hook would convert it; the check after the hook is
    // for what the hook returns.
    luaL_checktype(L, tableIdx, LUA_TTABLE);
    int top = lua_gettop(L);
    int idx = EncodeHooked(c, t->name, tableIdx);
    if (!lua_istable(L, idx))
        luaL_error(L, "table expected from encode hook of '%s', got %s", t->name.c_str(), luaL_typename(L, idx));
    EncodeMessage(c, t, idx, out);
    lua_settop(L, top);
}

// Matches arguments to fields by ascending field number: for fields 1, 3 and 7, the second
// argument goes to field 3. A nil leaves its field out but still uses up its position, and
// arguments beyond the last field are ignored.
void PbEncodeArgs(lua_State* L, const PbSession& s, const PbType* t, int firstArg, int lastArg, std::string& out) {
    BusyGuard busy(s.state);
    Codec c{L, s.state, s.context, s.contextIdx, 0, {}};
    // There is no EncodeMessage call for the outermost level here, so its depth and stack reserve
    // are taken by hand.
    DepthGuard depth(c);
    int arg = firstArg;
    for (const PbField* f : t->byNumberOrder) {
        if (arg > lastArg) break;
        // Set anew for each argument, so an error anywhere inside its value is reported at the
        // right position.
        c.errorArg = arg;
        if (!lua_isnil(L, arg)) EncodeField(c, *f, arg, out);
        ++arg;
    }
}

void PbDecode(lua_State* L, const PbSession& s, const PbType* t, std::string_view data, int tableIdx, bool bare) {
    BusyGuard busy(s.state);
    Codec c{L, s.state, s.context, s.contextIdx, 0, {}};
    // Fetched once for the whole decode, because FetchContainer needs it for each new array or
    // map. Everything else is pushed above it, so the index holds until the end.
    PbPushEnv(L, s.contextIdx, PB_ENV_USERDEFS);
    c.defsIdx = lua_gettop(L);
    WireReader r(data.data(), data.data() + data.size());
    DecodeMessage(c, t, r, tableIdx, 0, bare);
    // Takes the helper table out from under the result, leaving the result alone on top.
    lua_remove(L, c.defsIdx);
}

// Pushes the value a script should see for a field that did not arrive, following the same default
// mode as a full decode: nil when the mode gives no defaults.
void PbPushAbsentField(lua_State* L, const PbSession& s, const PbType* t, const PbField& f) {
    Codec c{L, s.state, s.context, s.contextIdx, 0, {}};
    PbDefaultMode mode = EffectiveDefaultMode(c, t);
    if (mode != PbDefaultMode::Use && mode != PbDefaultMode::Metatable) {
        lua_pushnil(L);
        return;
    }
    const PbType* sub = f.typeName.empty() ? nullptr : s.state->schema.Resolve(f);
    if (TypeRemoved(c, f, sub)) {
        lua_pushnil(L);
    } else if (f.type == PB_MESSAGE || f.type == PB_GROUP) {
        // Building the empty message can run decode hooks, so the state is marked busy as it is
        // for a full decode.
        BusyGuard busy(s.state);
        PushZero(c, f);
    } else if (f.repeated) {
        lua_newtable(L);
    } else {
        PbPushFieldDefault(L, s.state->schema, s.context->options, f, true);
    }
}

}  // namespace keel::luamods
