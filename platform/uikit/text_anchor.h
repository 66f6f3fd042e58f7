#pragma once
// TextAnchor: where content sits inside a rectangle, used by texts (alignment) and layout
// groups (child alignment).
//
//   text->setAlignment(TextAnchor::MiddleCenter);
//   float fx = AnchorX(TextAnchor::LowerRight);   // 1: right edge
//
// Plain values; any thread.

namespace keel::uikit {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// The anchor's place along x (0 left, 0.5 centre, 1 right) and along y from the top (0 upper,
// 0.5 middle, 1 lower).
inline float AnchorX(TextAnchor a) {
    return static_cast<int>(a) % 3 * 0.5f;
}
inline float AnchorFromTop(TextAnchor a) {
    return static_cast<int>(a) / 3 * 0.5f;
}

}  // namespace keel::uikit
