// Tweens of UI objects: canvas-group alpha, graphic colour and alpha, outline colour.
#include "platform/engine/object.h"
#include "platform/tween/target_tweens.h"
#include "platform/tween/tweens.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/graphic.h"
#include "platform/uikit/outline.h"

namespace keel::tween {
namespace {

using engine::Color;
using engine::Handle;

// Makes tweens of UI properties out of Tweens::To, with a getter and setter that reach the object
// through a captured engine Handle. Each one passes through Tied, which sets the object as target,
// so Tweens::Kill and TweensByTarget find it by that object, and links the tween to it.
TweenerRef Tied(TweenerRef tween, const engine::Object* object) {
    tween->SetTarget(object).LinkTo(object);
    return tween;
}

}  // namespace

TweenerRef TweenFade(uikit::CanvasGroup* group, float endAlpha, float duration) {
    Handle<uikit::CanvasGroup> h = group;
    return Tied(Tweens::To<float>([h] { return h->alpha; }, [h](float a) { h->alpha = a; },
                                  endAlpha, duration),
                group);
}

// The colour is read afresh at each step and only its alpha replaced, so red, green and blue
// changed elsewhere meanwhile are kept.
TweenerRef TweenFade(uikit::Graphic* graphic, float endAlpha, float duration) {
    Handle<uikit::Graphic> h = graphic;
    return Tied(Tweens::To<float>([h] { return h->color().a; },
                                  [h](float a) {
                                      Color c = h->color();
                                      c.a = a;
                                      h->setColor(c);
                                  },
                                  endAlpha, duration),
                graphic);
}

// Writes all four channels, alpha included, so when it runs beside a TweenFade on the same
// graphic, the later write of a frame decides the alpha.
TweenerRef TweenColor(uikit::Graphic* graphic, Color end, float duration) {
    Handle<uikit::Graphic> h = graphic;
    return Tied(Tweens::To<Color>([h] { return h->color(); }, [h](Color c) { h->setColor(c); },
                                  end, duration),
                graphic);
}

// The target is the outline itself, so killing by the graphic it decorates leaves this tween
// running.
TweenerRef TweenColor(uikit::Outline* outline, Color end, float duration) {
    Handle<uikit::Outline> h = outline;
    return Tied(Tweens::To<Color>([h] { return h->effectColor(); },
                                  [h](Color c) { h->setEffectColor(c); }, end, duration),
                outline);
}

}  // namespace keel::tween
