#pragma once
// Screen: the size and density of the display the frame is drawn for (a headless stand-in, set by
// the host program or tests; 1280x720 at 96 dpi until told otherwise).
//
//   Screen::SetSize(1920, 1080);
//   float aspect = float(Screen::width()) / Screen::height();
//
// Main thread only. Process-wide values: nothing to own.

namespace keel::engine {

class Screen {
public:
    static int width();
    static int height();
    // Sizes below 1 pixel are taken as 1, so aspect ratios and scale factors stay finite.
    static void SetSize(int width, int height);
    static float dpi();
    static void SetDpi(float dpi);
};

}  // namespace keel::engine
