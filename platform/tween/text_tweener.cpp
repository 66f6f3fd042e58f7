// Text tweens: the end text typed over the start text.
#include "platform/tween/text_tweener.h"

#include <algorithm>
#include <cmath>

namespace keel::tween {
namespace {

// Byte offsets of the code points of a UTF-8 text, and its length at the end.
std::vector<size_t> CodePointCuts(const std::string& text) {
    std::vector<size_t> cuts;
    for (size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes have the form 10xxxxxx and are skipped. The three bytes of "aé" give
        // the offsets 0 and 1, with the length 3 added below.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    }
    // The extra entry makes the number of code points size() - 1, which is 0 for an empty text and
    // cannot wrap.
    cuts.push_back(text.size());
    return cuts;
}

}  // namespace

std::shared_ptr<TextTweener> TextTweener::Make(Getter<std::string> getter, TextSetter setter,
                                               std::string end, float duration) {
    std::shared_ptr<TextTweener> t(new TextTweener());
    t->m_getter = std::move(getter);
    t->m_setter = std::move(setter);
    t->m_endGiven = std::move(end);
    t->m_duration = duration > 0 ? duration : 0;
    return t;
}

// The start text is read here and not in Make, so a delayed tween types over whatever is shown
// when its delay ends. The offsets are computed once and only looked up per frame.
void TextTweener::Begin() {
    m_start = m_getter ? m_getter() : std::string();
    m_end = relative() ? m_start + m_endGiven : m_endGiven;
    m_startCuts = CodePointCuts(m_start);
    m_endCuts = CodePointCuts(m_end);
}

void TextTweener::RenderLoop(int loop, float u) {
    if (!m_setter) return;
    float p = m_duration > 0 ? u / m_duration : 1;
    if (loopType() == LoopType::Yoyo && loop % 2 == 1) p = 1 - p;
    const float e = EaseAt(p);
    // An ease that overshoots shows a whole text at either end, so no offset outside the lists is
    // asked for.
    if (e >= 1 || e <= 0) {
        m_setter(e >= 1 ? m_end : m_start);
        return;
    }
    const size_t endCount = m_endCuts.size() - 1;
    // With "abcd" turning into "xy", e = 0.5 gives 1 character and the text "xbcd"; e = 0.9 gives
    // 2 and "xycd". The leftover "cd" goes only when e reaches 1.
    const size_t shown = std::min(endCount, static_cast<size_t>(std::lround(e * static_cast<float>(endCount))));
    m_text.assign(m_end, 0, m_endCuts[shown]);
    if (shown < m_startCuts.size() - 1) m_text.append(m_start, m_startCuts[shown], std::string::npos);
    m_setter(m_text);
}

void TextTweener::ReleaseCallables() {
    Tween::ReleaseCallables();
    m_getter = nullptr;
    m_setter = nullptr;
}

}  // namespace keel::tween
