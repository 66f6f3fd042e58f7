#pragma once
// InputField: a one-line text entry. A click focuses it; while focused it takes the typed text
// and keys of engine::Input, filters each character, and shows the text in its Text.
//
//   field->contentType = InputField::ContentType::IntegerNumber;
//   field->onEndEdit.AddListener([](const std::string& text) { ... });
//
// Main thread only; the text component and the placeholder are weak references.

#include <functional>
#include <string>

#include "platform/uikit/selectable.h"
#include "platform/uikit/text.h"
#include "platform/uikit/ui_event.h"

namespace keel::uikit {

// Each typed character passes the content type's rule, the character limit and then the
// validation delegate. Backspace and Delete erase around the caret; Left, Right, Home and End
// move it (before the frame's typed text); Return ends the edit, Escape first restores the text
// it began with; losing focus ends it too. Lengths and positions count characters (code
// points), not bytes. Password and Pin show as '*' in the Text; the placeholder shows while the
// text is empty.
class InputField : public Selectable {
public:
    enum class ContentType {
        Standard,
        Autocorrected,
        IntegerNumber,
        DecimalNumber,
        Alphanumeric,
        Name,
        EmailAddress,
        Password,
        Pin,
        Custom
    };
    // Sees the text, the insert position (in characters) and the character; returns the
    // character to insert, or 0 to refuse it.
    using Validator = std::function<char32_t(const std::string& text, int pos, char32_t ch)>;

    static void Reflect(engine::FieldTable<InputField>& t);

    engine::Handle<Text> textComponent;
    engine::Handle<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // 0: no limit
    Validator onValidateInput;
    EventList<std::string> onValueChanged;  // every change: typed, erased, set, reverted
    EventList<std::string> onEndEdit;

    const std::string& text() const { return m_text; }
    // Sets the text (cut to the character limit) and notifies when it changed.
    void setText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    // Where typed text goes, in characters from the start.
    int caretPosition() const { return m_caret; }
    void setCaretPosition(int pos);

    bool isFocused() const { return m_focused; }
    void ActivateInputField();
    void DeactivateInputField();

    // The character the content type and the character limit let in at pos of text (possibly
    // changed: names are capitalised), or 0; the validation delegate sees what this lets in.
    char32_t ValidateByContent(const std::u32string& text, int pos, char32_t ch) const;
    // The text as the Text component shows it (masked for Password and Pin).
    std::string DisplayText() const;

    uint32_t handledEvents() const override;
    void OnPointerClick(PointerEvent& e) override;
    void OnSelected() override;
    void OnDeselected() override;
    void OnSelectedUpdate() override;
    void Start() override;
    void OnDisable() override;
    // Shows the text again when the content type changed (masking comes or goes).
    void Update() override;

private:
    void Assign(const std::string& text, bool notify);
    void Insert(char32_t ch);
    void EraseBefore();
    void EraseAfter();
    void Changed(bool notify);
    void Show();
    void EndEdit();

    std::u32string m_chars;  // the text, one element per character
    std::string m_text;      // the same in UTF-8
    std::u32string m_textAtActivation;
    int m_caret = 0;
    bool m_focused = false;
    ContentType m_shownAs = ContentType::Standard;  // the content type Show last used
};

}  // namespace keel::uikit
