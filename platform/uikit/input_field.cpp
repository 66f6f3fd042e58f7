// InputField: focus, typed text, character rules per content type, and its display.
#include "platform/uikit/input_field.h"

#include "platform/engine/input.h"
#include "platform/uikit/event_system.h"
#include "platform/uikit/font.h"
#include "platform/uikit/utf8_encode.h"

namespace keel::uikit {

namespace {

// One element per code point, so caret positions and the character limit count characters, not
// UTF-8 bytes.
std::u32string Decode(const std::string& utf8) {
    std::u32string out;
    for (const CodePoint& c : DecodeUtf8(utf8)) out.push_back(c.value);
    return out;
}

std::string Encode(const std::u32string& chars) {
    std::string out;
    for (char32_t c : chars) AppendUtf8(out, c);
    return out;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Letters of names: ASCII letters and every character beyond ASCII (CJK names included).
bool IsNameLetter(char32_t c) { return IsAsciiLetter(c) || c >= 0x80; }
// Case changes cover ASCII only; any other character comes back as it was.
char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
char32_t Lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
bool Contains(const std::u32string& s, char32_t c) { return s.find(c) != std::u32string::npos; }
// '@' and '.' are left out because ValidateByContent limits where they may go.
bool IsEmailSymbol(char32_t c) {
    return c < 0x80 && std::u32string_view(U"!#$%&'*+-/=?^_`{|}~").find(c) !=
                           std::u32string_view::npos;
}

constexpr char32_t MASK = '*';

}  // namespace

void InputField::Reflect(engine::FieldTable<InputField>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    t.Base<Selectable>();
    t.Field("textComponent", &InputField::textComponent, Save | Clone | Dump | Script);
    t.Field("placeholder", &InputField::placeholder, Save | Clone | Dump | Script);
    // The field is bound directly, without a setter; Update notices a new value and refreshes the
    // display.
    t.Enum("contentType", &InputField::contentType,
           {{"Standard", 0}, {"Autocorrected", 1}, {"IntegerNumber", 2}, {"DecimalNumber", 3},
            {"Alphanumeric", 4}, {"Name", 5}, {"EmailAddress", 6}, {"Password", 7}, {"Pin", 8},
            {"Custom", 9}},
           Save | Clone | Dump | Script);
    t.Field("characterLimit", &InputField::characterLimit, Save | Clone | Dump | Script);
    // Layouts and clones set the text silently; scripts' text notifies (the binding's own).
    t.Property("text", &InputField::text, &InputField::SetTextWithoutNotify, Save | Clone | Dump);
}

// Returns the character to insert, perhaps with its case changed, or 0 to refuse it. The text is
// as it stands before the insertion, and pos must lie within 0 to its size.
char32_t InputField::ValidateByContent(const std::u32string& text, int pos, char32_t ch) const {
    if (ch < 0x20 || ch == 0x7F) return 0;  // no control characters on one line
    if (characterLimit > 0 && static_cast<int>(text.size()) >= characterLimit) return 0;
    // The neighbours of the insertion point; 0 stands for either end of the text.
    const char32_t before = pos > 0 ? text[pos - 1] : 0;
    const char32_t after = pos < static_cast<int>(text.size()) ? text[pos] : 0;
    switch (contentType) {
        case ContentType::Standard:
        case ContentType::Autocorrected:
        case ContentType::Password:
        case ContentType::Custom:
            return ch;
        case ContentType::Pin:
            return IsDigit(ch) ? ch : 0;
        case ContentType::IntegerNumber:
        case ContentType::DecimalNumber:
            // Nothing may go in front of a leading minus: with "-5" and the caret at 0, a 7 is
            // refused, since it would give "7-5".
            if (IsDigit(ch)) return pos == 0 && after == '-' ? 0 : ch;
            if (ch == '-') return pos == 0 && after != '-' ? ch : 0;
            if (ch == '.' && contentType == ContentType::DecimalNumber)
                return Contains(text, '.') || (pos == 0 && after == '-') ? 0 : ch;
            return 0;
        case ContentType::Alphanumeric:
            return IsDigit(ch) || IsAsciiLetter(ch) ? ch : 0;
        case ContentType::Name:
            // Words of letters, capitalised, apart by single blanks or an apostrophe.
            if (IsNameLetter(ch)) return before == 0 || before == ' ' ? Upper(ch) : Lower(ch);
            // A separator needs a letter before it and no separator after it, so "Ann " can be
            // typed but a second blank is refused. A letter after an apostrophe is lowered:
            // "o'neil" becomes "O'neil".
            if (ch == ' ' || ch == '\'') {
                const bool gapAround = before == 0 || before == ' ' || before == '\'' ||
                                       after == ' ' || after == '\'';
                return gapAround ? 0 : ch;
            }
            return 0;
        case ContentType::EmailAddress:
            if (IsDigit(ch) || IsAsciiLetter(ch) || IsEmailSymbol(ch)) return ch;
            if (ch == '@') return Contains(text, '@') ? 0 : ch;
            // Only neighbouring dots are refused, so "a.b.c" passes and "a..b" does not.
            if (ch == '.') return before == '.' || after == '.' ? 0 : ch;
            return 0;
    }
    return 0;
}

void InputField::setText(const std::string& text) { Assign(text, true); }
void InputField::SetTextWithoutNotify(const std::string& text) { Assign(text, false); }

// Assigned text is cut to the limit but does not go through ValidateByContent. Cutting the decoded
// characters cannot split a UTF-8 sequence. Equal text returns early, leaving the caret in place
// and notifying nobody.
void InputField::Assign(const std::string& text, bool notify) {
    std::u32string chars = Decode(text);
    if (characterLimit > 0 && static_cast<int>(chars.size()) > characterLimit)
        chars.resize(static_cast<size_t>(characterLimit));
    if (chars == m_chars) return;
    m_chars = std::move(chars);
    m_caret = static_cast<int>(m_chars.size());
    Changed(notify);
}

void InputField::setCaretPosition(int pos) {
    m_caret = std::clamp(pos, 0, static_cast<int>(m_chars.size()));
}

// The mask has one '*' per character, so its length matches the caret's positions.
std::string InputField::DisplayText() const {
    if (contentType == ContentType::Password || contentType == ContentType::Pin)
        return Encode(std::u32string(m_chars.size(), MASK));
    return m_text;
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (EventSystem* es = EventSystem::current(); es && es->selectedObject() != gameObject())
        es->Select(gameObject());  // OnSelected comes back here
    // Select may already have focused the field through OnSelected; going on would only repeat
    // that work. Without an event system, the focus is set here directly.
    if (m_focused) return;
    m_focused = true;
    // Kept so that Escape in OnSelectedUpdate can restore it.
    m_textAtActivation = m_chars;
    m_caret = static_cast<int>(m_chars.size());
}

// The flag is cleared before the listeners run, so a nested or later call returns at once and each
// edit reports its end once. The event system's selection is left alone.
void InputField::DeactivateInputField() {
    if (!m_focused) return;
    m_focused = false;
    onEndEdit.Invoke(m_text);
}

void InputField::Insert(char32_t ch) {
    char32_t c = ValidateByContent(m_chars, m_caret, ch);
    // The listener sees only characters that passed the content rules, and may replace one or
    // refuse it with 0. Its answer is inserted without another check.
    if (c && onValidateInput) c = onValidateInput(m_text, m_caret, c);
    if (!c) return;
    m_chars.insert(m_chars.begin() + m_caret, c);
    ++m_caret;
    Changed(true);
}

// With "abc" and the caret at 2, this leaves "ac" and the caret at 1.
void InputField::EraseBefore() {
    if (m_caret == 0) return;
    m_chars.erase(m_chars.begin() + m_caret - 1);
    --m_caret;
    Changed(true);
}

void InputField::EraseAfter() {
    if (m_caret >= static_cast<int>(m_chars.size())) return;
    m_chars.erase(m_chars.begin() + m_caret);
    Changed(true);
}

// m_text is rebuilt first because Show reads it through DisplayText. Listeners run last, so they
// find the text, caret and display already up to date. Any edit of m_chars must end here.
void InputField::Changed(bool notify) {
    m_text = Encode(m_chars);
    Show();
    if (notify) onValueChanged.Invoke(m_text);
}

void InputField::Show() {
    // Remembered so that Update can tell when the content type has changed since the last display.
    m_shownAs = contentType;
    if (Text* t = textComponent.Get()) t->setText(DisplayText());
    if (Graphic* p = placeholder.Get()) p->setEnabled(m_chars.empty());
}

uint32_t InputField::handledEvents() const {
    return Selectable::handledEvents() | EventBit(PointerEventKind::Click);
}

void InputField::OnPointerClick(PointerEvent& e) {
    if (e.button == 0) ActivateInputField();
}

void InputField::OnSelected() { ActivateInputField(); }
void InputField::OnDeselected() { DeactivateInputField(); }

// Runs one frame of editing: caret keys first, then the typed characters in order. A field that is
// selected but no longer focused, as after Enter, ignores them until it is activated again.
void InputField::OnSelectedUpdate() {
    if (!m_focused) return;
    if (!IsInteractable()) {  // turned off (or a canvas group above did) while editing
        DeactivateInputField();
        return;
    }
    using engine::Input;
    using engine::KeyCode;
    // The caret keys leave the text alone, so size holds until Delete, which therefore comes last.
    // Home and RightArrow in one frame put the caret at 1, or at 0 in an empty field.
    const int size = static_cast<int>(m_chars.size());
    // Caret keys apply before the frame's text: the frame keeps no order between the two.
    if (Input::GetKeyDown(KeyCode::Home)) m_caret = 0;
    if (Input::GetKeyDown(KeyCode::End)) m_caret = size;
    if (Input::GetKeyDown(KeyCode::LeftArrow)) m_caret = std::max(0, m_caret - 1);
    if (Input::GetKeyDown(KeyCode::RightArrow)) m_caret = std::min(size, m_caret + 1);
    if (Input::GetKeyDown(KeyCode::Delete)) EraseAfter();
    // Backspace, newline and Escape arrive among the typed characters and take effect in their
    // place: "ab\bc" typed in one frame into a Standard field inserts "ac".
    for (const CodePoint& c : DecodeUtf8(Input::inputString())) {
        if (!m_focused) break;  // a listener ended the edit
        switch (c.value) {
            case '\b': EraseBefore(); break;
            // Characters after the newline in the same frame are dropped.
            case '\n': DeactivateInputField(); return;
            case 0x1B:
                // Listeners hear of a change only if the edit altered something; the end of the
                // edit then reports the restored text.
                if (m_chars != m_textAtActivation) {
                    m_chars = m_textAtActivation;
                    m_caret = static_cast<int>(m_chars.size());
                    Changed(true);
                }
                DeactivateInputField();
                return;
            default: Insert(c.value); break;
        }
    }
}

void InputField::Start() { Show(); }

void InputField::Update() {
    Selectable::Update();
    if (contentType != m_shownAs) Show();
}

// Disabling the field in the middle of an edit still ends it, so onEndEdit fires.
void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

}  // namespace keel::uikit
