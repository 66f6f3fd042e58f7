#pragma once
// A bare LuaJIT state with the pb modules in package.preload, for running Lua snippets in tests.
//
//   PbLua lua;
//   EXPECT_EQ(lua.Run("return require('pb').tohex('\\1')"), "01");
//   EXPECT_THAT(lua.Error("error('x')"), HasSubstr("x"));
//
// One state per fixture object, closed on destruction.

#include <string>

struct lua_State;

class PbLua {
public:
    PbLua();
    ~PbLua();
    PbLua(const PbLua&) = delete;
    PbLua& operator=(const PbLua&) = delete;

    // Runs chunk; returns its results converted with tostring and joined by ",", or
    // "ERROR: message" when it raised an error.
    std::string Run(const std::string& chunk);
    // Runs chunk, which must raise an error; returns the message ("" if it did not raise).
    std::string Error(const std::string& chunk);
    lua_State* L() const { return m_L; }

private:
    lua_State* m_L;
};
