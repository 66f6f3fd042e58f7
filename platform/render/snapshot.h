#pragma once
// WriteSnapshot: renders the current scene headless (the software renderer on an RGBA surface
// of the screen size, no display needed) and writes it as a PNG file.
//
//   std::string error;
//   if (!WriteSnapshot("/tmp/login.png", &error)) std::cerr << error << "\n";
//
// Main thread only (it reads the scene). RenderSnapshot gives the pixels instead, rows from the
// top, four bytes RGBA per pixel.

#include <cstdint>
#include <string>
#include <vector>

namespace keel::render {

struct SnapshotPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// False with *error when the renderer cannot be made.
bool RenderSnapshot(SnapshotPixels* out, std::string* error);
// False with *error ("cannot write PATH: ...") when the frame cannot be drawn or written.
bool WriteSnapshot(const std::string& path, std::string* error);
// Writes pixels as a PNG file; false with *error when the file cannot be written.
bool WritePng(const std::string& path, const SnapshotPixels& pixels, std::string* error);

}  // namespace keel::render
