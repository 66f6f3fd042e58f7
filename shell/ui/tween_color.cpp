// TweenColor: its targets (image, else canvas group), their start and reset, and their tweens.
#include "shell/ui/tween_color.h"

#include "platform/tween/target_tweens.h"

namespace keel::shell {

// Supplies the steps that depend on the target: finding it, showing the start value, resetting it
// and building its tweens. An image takes the whole colour, a canvas group only the alpha.
// FindTarget has to come first, because the other steps work on the handles it fills and do
// nothing while both are empty.
bool TweenColor::FindTarget() {
    img = GetComponent<uikit::Image>();
    if (!img) cg = GetComponent<uikit::CanvasGroup>();
    return img || cg;
}

void TweenColor::ShowStart() {
    if (uikit::Image* image = img.Get())
        image->setColor(startValue);
    else if (uikit::CanvasGroup* group = cg.Get())
        group->alpha = startValue.a;
}

void TweenColor::ResetWhenDisabled() {
    if (uikit::Image* image = img.Get())
        image->setColor({1, 1, 1, 1});
    else if (uikit::CanvasGroup* group = cg.Get())
        group->alpha = 1;
}

std::vector<tween::TweenerRef> TweenColor::MakeTweens(bool forward) {
    // The tweens are given only a destination, so direction is just the choice of end value.
    const engine::Color to = forward ? endValue : startValue;
    std::vector<tween::TweenerRef> tweens;
    // The qualifier is needed: a bare TweenColor here names this class.
    if (uikit::Image* image = img.Get()) tweens.push_back(tween::TweenColor(image, to, duration));
    if (uikit::CanvasGroup* group = cg.Get())
        tweens.push_back(tween::TweenFade(group, to.a, duration));
    return tweens;
}

void TweenColor::Reflect(engine::FieldTable<TweenColor>& t) {
    ReflectTweenFamily(t);
    t.Field("img", &TweenColor::img, engine::Dump | engine::Script);
    t.Field("cg", &TweenColor::cg, engine::Dump | engine::Script);
}

}  // namespace keel::shell
