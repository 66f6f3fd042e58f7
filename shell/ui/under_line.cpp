// UnderLine: sizes the underscore row or the line image to the text's preferred width.
#include "shell/ui/under_line.h"

#include <cmath>
#include <string>

#include "platform/engine/log.h"

namespace keel::shell {

void UnderLine::SetURLUnderLine(int type) {
    if (type != 0 && type != 1) return;
    uikit::Text* text = GetComponent<uikit::Text>();
    if (!text) {
        engine::Log::Warning("UnderLine: " + gameObject()->name() + " has no text");
        return;
    }
    if (type == 1) {
        if (engine::RectTransform* line = Line_Image.Get())
            line->SetSizeWithCurrentAnchors(0, text->preferredWidth());
        return;
    }
    uikit::Text* row = URL_UderLine.Get();
    if (!row) return;
    row->setText("_");
    const float one = row->preferredWidth();
    // Rounded to the nearest integer, halves to the even one (the default rounding mode).
    const float n = one > 0 ? std::nearbyint(text->preferredWidth() / one) : 0;
    if (n > 1) row->setText(std::string(static_cast<size_t>(n), '_'));
}

void UnderLine::Reflect(engine::FieldTable<UnderLine>& t) {
    using namespace engine;
    t.Field("URL_UderLine", &UnderLine::URL_UderLine, Save | Clone | Dump | Script);
    t.Field("Line_Image", &UnderLine::Line_Image, Save | Clone | Dump | Script);
    t.Field("Type", &UnderLine::Type, Save | Clone | Dump | Script);
}

}  // namespace keel::shell
