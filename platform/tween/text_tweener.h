#pragma once
// TextTweener: a text that turns into another one character by character (UTF-8 code points).
//
//   auto t = TextTweener::Make(get, set, "Hello, world", 1.0f);
//
// At progress p the text is the first round(p * n) characters of the end text (n its length)
// followed by what is left of the start text beyond them. Relative: the end is appended to the
// start. Incremental loops play like Restart. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/tween/tweens.h"

namespace keel::tween {

class TextTweener final : public Tweener {
public:
    static std::shared_ptr<TextTweener> Make(Getter<std::string> getter, TextSetter setter,
                                             std::string end, float duration);

protected:
    void Begin() override;
    void RenderLoop(int loop, float u) override;
    void ReleaseCallables() override;

private:
    TextTweener() = default;

    Getter<std::string> m_getter;
    TextSetter m_setter;
    std::string m_endGiven, m_start, m_end;
    std::vector<size_t> m_startCuts, m_endCuts;  // byte offset where each code point begins
    std::string m_text;                          // reused between frames
};

}  // namespace keel::tween
