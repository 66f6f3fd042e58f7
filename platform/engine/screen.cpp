// Screen size and density: process-wide values with a desktop default.
#include "platform/engine/screen.h"

#include <algorithm>

namespace keel::engine {
namespace {

struct ScreenState {
    int width = 1280;
    int height = 720;
    float dpi = 96;
};

ScreenState& S() {
    static ScreenState state;
    return state;
}

}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
void Screen::SetSize(int width, int height) {
    S().width = std::max(width, 1);
    S().height = std::max(height, 1);
}
float Screen::dpi() { return S().dpi; }
void Screen::SetDpi(float dpi) { S().dpi = dpi; }

}  // namespace keel::engine
