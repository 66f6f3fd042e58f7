#pragma once
// LuaConst: the script host's settings, static fields that C++ and scripts read and write.
//
//   LuaConst::Reset();                 // start values from the application folders
//   LuaConst::zip = false;             // read loose script files from LuaConst::luaResDir
//   -- Lua: LuaConst.openLuaSocket, LuaConst.osDir
//
// The fields take their start values on first use (the script host's creation) or from Reset,
// so that they see the folders the application set before. Main thread only.

#include <string>

namespace keel::shell {

struct LuaConst {
    // Development-time script folder: the package folder + "/Lua". Not used on the device.
    static inline std::string luaDir;
    // Development-time folder of the Lua host's own scripts: the package folder +
    // "/Lua/luahost". Not used on the device.
    static inline std::string hostLuaDir;
    // Where scripts find their protocol description files: the built-in files folder.
    static inline std::string protoFileDir;
    // Scripts come from resource bundles (true) or loose files below luaResDir (false).
    static inline bool zip = true;
    // Platform folder name used in bundle paths.
    static inline std::string osDir = "Android";
    // Loose-file script folder "{writable folder}/{osDir}/Lua"; used only when zip is false.
    static inline std::string luaResDir;
    // Open the socket modules at start-up.
    static inline bool openLuaSocket = true;

    // Sets every field to its start value.
    static void Reset();
    // Reset, unless the fields have their start values already.
    static void EnsureInitialised();

private:
    static inline bool s_initialised = false;
};

}  // namespace keel::shell
