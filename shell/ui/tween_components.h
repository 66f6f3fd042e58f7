#pragma once
// RegisterTweenComponents(): adds TweenColor, TweenPosition, TweenRotate, TweenScale,
// UGUIDoScale and TweenAnimationUtil, and the tween library's PropertyTween that
// TweenAnimationUtil controls, to the component registry, so layouts place and configure them.
//
//   RegisterTweenComponents();   // with the shell's other components, before layouts load
//
// Main thread; registering twice is harmless.

namespace keel::shell {

void RegisterTweenComponents();

}  // namespace keel::shell
