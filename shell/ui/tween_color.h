#pragma once
// TweenColor: the family member that animates the colour of the element's UI image, or,
// without an image, the alpha of its canvas group (the colours' alpha channel). Values
// default to white; disabling sets the image white (or the group's alpha to 1).
//
//   auto* fade = panel->AddComponent<TweenColor>();  fade->startValue = {1, 1, 1, 0};
//
// Main thread only; see TweenFamily.

#include "platform/engine/object.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/image.h"
#include "shell/ui/tween_family.h"

namespace keel::shell {

class TweenColor : public ValueTweenFamily<engine::Color> {
public:
    TweenColor() { startValue = endValue = {1, 1, 1, 1}; }

    engine::Handle<uikit::Image> img;       // found at start
    engine::Handle<uikit::CanvasGroup> cg;  // found at start when there is no image

    static void Reflect(engine::FieldTable<TweenColor>& t);

protected:
    bool FindTarget() override;
    void ShowStart() override;
    void ResetWhenDisabled() override;
    std::vector<tween::TweenerRef> MakeTweens(bool forward) override;
    bool completesBeforeBackward() const override { return true; }
};

}  // namespace keel::shell
