// keel_clip: writes a generated pattern clip (moving colours, a crossing bar, the frame index) as
// an MP4 file of a given size, frame rate and length. The demo's intro clip is made with it.
#include <CLI/CLI.hpp>
#include <iostream>

#include "platform/video/pattern_clip.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes a generated test clip as an MP4 file"};
    std::string out;
    keel::video::PatternClipShape shape;
    app.add_option("OUT", out, "the MP4 file to write")->required();
    app.add_option("--width", shape.width, "picture width in pixels (even)");
    app.add_option("--height", shape.height, "picture height in pixels (even)");
    app.add_option("--fps", shape.frameRate, "frames per second");
    app.add_option("--frames", shape.frameCount, "number of frames");
    CLI11_PARSE(app, argc, argv);
    std::string error;
    if (!keel::video::WritePatternClip(out, shape, &error)) {
        std::cerr << "keel_clip: " << error << "\n";
        return 1;
    }
    return 0;
}
